#pragma once
// The four paths of an analysis, derived from the command line the IDE starts us with:
// the executable token, then "PROJECT,UNIT", each item possibly blank-padded and quoted.

#include <string>
#include <string_view>

#include "model/project_paths.h"

namespace vantrel {

// The window's own options, written between the executable token and the paths.
inline constexpr std::string_view kNoWatchOption = "--no-watch";
struct WindowOptions {
  bool WatchForRebuilds = true;
};

// Takes the window's options off the front of the arguments: the command line comes back
// without them, so the paths are derived from it exactly as from one that never had them.
// Only whole words right after the executable token count as options.
std::string TakeWindowOptions(std::string_view commandLine, WindowOptions& options);

// Derives the paths from the whole command line, executable token first.
ProjectPaths DerivePaths(std::string_view commandLine);

// The path with its extension (after the last folder separator) replaced by extension, or
// extension appended where it has none.
std::string WithExtension(std::string_view path, std::string_view extension);

// The project path with its extension (after the last folder separator) replaced by ".lst".
std::string ListingFileOf(std::string_view projectFile);

// The command line rebuilt from arguments handed over one by one: the executable token in double
// quotes, then the remaining arguments joined by single spaces.
std::string CommandLineFromArgs(int argc, const char* const* argv);

// The process's command line as one text, as the program's start reads it. On Windows that is
// the system's own command line, read as UTF-16 and kept as UTF-8, so that names outside the
// ANSI code page survive (argv would hold them in that code page). Elsewhere the system hands
// over arguments only: CommandLineFromArgs.
std::string ProcessCommandLine(int argc, const char* const* argv);

}  // namespace vantrel
