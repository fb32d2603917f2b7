#pragma once
// The four paths of an analysis, derived from the command line the IDE starts us with:
// the executable token, then "PROJECT,UNIT", each item possibly blank-padded and quoted.

#include <string>
#include <string_view>

#include "model/project_paths.h"

namespace vantrel {

// Derives the paths from the whole command line, executable token first.
ProjectPaths DerivePaths(std::string_view commandLine);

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
