#pragma once
// How the files' bytes are shown: as UTF-8 where they are valid UTF-8, else read as Latin-1.

#include <string>
#include <string_view>

namespace vantrel {

bool IsValidUtf8(std::string_view bytes);

// Every byte becomes the code point of the same value, so every byte survives.
std::string Latin1ToUtf8(std::string_view bytes);

// The one conversion used wherever the files' text reaches the screen.
std::string ToDisplayUtf8(std::string_view bytes);

}  // namespace vantrel
