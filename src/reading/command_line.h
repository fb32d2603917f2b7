#pragma once
// The four paths of an analysis, derived from the command line the IDE starts us with:
// the executable token, then "PROJECT,UNIT", each item possibly blank-padded and quoted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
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

// What the compiler appends to the project file's whole name for its caller table.
inline constexpr std::string_view kCallerTableSuffix = "_callertable.txt";

// The project's caller table: the project file's path followed by kCallerTableSuffix.
std::string CallerTableFileOf(std::string_view projectFile);

// Every path from the project file and the unit, as the command line gives them.
ProjectPaths PathsOf(std::string projectFile, std::string unitFile);

// The command line rebuilt from arguments handed over one by one: the executable token in double
// quotes, then the remaining arguments joined by single spaces.
std::string CommandLineFromArgs(int argc, const char* const* argv);

// The process's command line as one text, as the program's start reads it. On Windows that is
// the system's own command line, read as UTF-16 and kept as UTF-8, so that names outside the
// ANSI code page survive (argv would hold them in that code page). Elsewhere the system hands
// over arguments only: CommandLineFromArgs.
std::string ProcessCommandLine(int argc, const char* const* argv);

// What is wrong with the report's file arguments (one "PROJECT,UNIT", or the two apart), for a
// usage error: a single argument without a comma when the unit is needed (projectAlone false),
// or a unit given where the project file belongs. Nothing when they can name a project and a
// unit; whether the files exist is the reload's to find.
std::optional<std::string> ReportFilesProblem(const std::vector<std::string>& files,
                                              bool projectAlone);

// The report's failure for a project file that is not there.
std::string ProjectFileNotFoundMessage(std::string_view projectFile);

// A warning when the unit's base name is none of the listing's modules (ignoring case), so that
// no routine of it can be shown: it names the modules that are, the pseudo-modules and the
// compiler's libraries ("__" names) left out. Nothing when the unit is one of them.
std::optional<std::string> UnitModuleWarning(std::string_view unitFile,
                                             const std::vector<ModuleItem>& modules);

}  // namespace vantrel
