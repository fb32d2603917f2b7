#pragma once
// Reading the project's text files: one bulk read, then the bytes are cut into lines.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The whole file as bytes. Throws FileOpenError (absolute, normalised path and the system's
// reason) when the file cannot be opened or read. Only regular files are read: a folder, a FIFO
// or a device fails at once, without waiting.
std::string ReadFileBytes(const std::string& path);

// Cuts text into lines: CR LF, a lone CR and a lone LF each end a line; a final line without
// line end counts; a line end at the very end adds no empty line; a NUL byte ends the text.
// The lines view text.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// The same lines as strings of their own.
std::vector<std::string> SplitLines(std::string_view text);

// The path made absolute and lexically normalised, as failures name it.
std::string AbsolutePath(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace vantrel
