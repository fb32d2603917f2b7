#pragma once
// The four paths of an analysis, derived from the command line the IDE starts us with:
// the executable token, then "PROJECT,UNIT", each item possibly blank-padded and quoted.

#include <string>
#include <string_view>

#include "model/project_paths.h"

namespace vantrel {

// Derives the paths from the whole command line, executable token first.
ProjectPaths DerivePaths(std::string_view commandLine);

// The path with its extension (after the last folder separator) replaced by extension, or
// extension appended where it has none.
std::string WithExtension(std::string_view path, std::string_view extension);

// The project path with its extension (after the last folder separator) replaced by ".lst".
std::string ListingFileOf(std::string_view projectFile);

// This platform hands the arguments over one by one: the executable token in double quotes,
// then the remaining arguments joined by single spaces.
std::string CommandLineFromArgs(int argc, const char* const* argv);

}  // namespace vantrel
