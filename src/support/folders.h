#pragma once
// The running executable's folder (TuvDirectories).

#include <string>
#include <string_view>

namespace vantrel {

// Folder separators: "\" and ":" as on the compiler's platform, and "/" here.
inline bool IsFolderSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The separator appended to a folder.
#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

// Full path of the running executable; on Windows as UTF-8, whatever its length.
std::string ExecutablePath();

// The process's current folder (UTF-8 on Windows); empty when it cannot be had.
std::string CurrentFolder();

// The folder part of a path, cut after its last separator, with or without a trailing
// separator.
std::string FolderOf(std::string_view path, bool withSeparator);

// The executable's folder.
std::string ApplicationFolder(bool withSeparator);

// The file name after the last separator.
std::string_view FileNameOf(std::string_view path);

// The path less its file name's extension (from the last '.' after the last separator);
// the path as it is when its file name has no '.'. Every "less the extension" uses this one cut.
std::string_view WithoutExtensionOf(std::string_view path);

// The file name's extension from its last '.' (".mpas"), or empty.
std::string_view ExtensionOf(std::string_view path);

}  // namespace vantrel
