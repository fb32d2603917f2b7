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

// Text for a terminal: a file's name may hold escape sequences that would set the window's
// title, clear the screen or move the cursor. Appends utf8 to `to` with every control
// character but the line feed written as "\xNN" (the code's two hex digits): C0 (U+0000 to
// U+001F), DEL (U+007F) and C1 (U+0080 to U+009F, two bytes in UTF-8). A "\" stays as it is.
// A lead byte 0xC2 at the very end is kept back in `pending` (it may begin a C1 character
// whose second byte comes in the next piece); pass the same `pending` with every piece, and
// flush it with an empty piece and atEnd.
void AppendTerminalText(std::string& to, std::string_view utf8, bool& pending, bool atEnd = false);

// A file's bytes as the terminal is to show them: ToDisplayUtf8, then control characters as
// AppendTerminalText writes them.
std::string ToTerminalText(std::string_view bytes);

}  // namespace vantrel
