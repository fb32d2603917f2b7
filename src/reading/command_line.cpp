#include "reading/command_line.h"

#include "source/unit_routines.h"
#include "support/folders.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"
#include "support/wide_text.h"

namespace vantrel {

namespace {

// Drops the executable token: up to its closing quote, or up to and with the first space.
std::string_view WithoutExecutable(std::string_view text) {
  std::size_t p = 0;
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    p = Pos("\"", text);
  } else {
    p = Pos(" ", text);
  }
  if (p > 0) text.remove_prefix(p);
  return text;
}

constexpr std::string_view kUnitFileExtension = ".mpas";

bool HasUnitExtension(std::string_view path) {
  return path.size() >= kUnitFileExtension.size() &&
         EqualsUpper(path.substr(path.size() - kUnitFileExtension.size()), kUnitFileExtension);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsPseudoModule(std::string_view name) {
  for (const char* pseudo : {kUnknownModule, kGlobalModule, kAllModule, kAllWithoutUnknownModule}) {
    if (name == pseudo) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ReportFilesProblem(const std::vector<std::string>& files,
                                              bool projectAlone) {
  if (files.empty()) return std::nullopt;
  std::string project = files[0];
  std::string unit = files.size() > 1 ? files[1] : std::string();
  if (files.size() == 1) {
    if (files[0].find(',') != std::string::npos) {
      const ProjectPaths paths = DerivePaths("\"vantrel-report\" " + files[0]);
      project = paths.ProjectFile;
      unit = paths.UnitFile;
    } else if (!projectAlone) {
      std::string problem =
          "both the project file and the unit file are needed: PROJECT_FILE UNIT_FILE, or "
          "PROJECT_FILE,UNIT_FILE as one argument";
      if (files[0].find(' ') != std::string::npos) {
        problem += " (a blank does not separate them)";
      }
      return problem;
    }
  }
  if (!HasUnitExtension(project)) return std::nullopt;
  if (!unit.empty() && !HasUnitExtension(unit)) {
    return "the project file comes first: " + Quoted(unit) + " " + Quoted(project);
  }
  return Quoted(project) + " is a unit: the project file comes first (PROJECT_FILE UNIT_FILE)";
}

std::string ProjectFileNotFoundMessage(std::string_view projectFile) {
  return "project file not found: " + std::string(projectFile);
}

std::optional<std::string> UnitModuleWarning(std::string_view unitFile,
                                             const std::vector<ModuleItem>& modules) {
  const std::string base = UnitBaseNameOf(unitFile);
  std::string names;
  for (const ModuleItem& module : modules) {
    if (IsPseudoModule(module.Name)) continue;
    if (EqualsUpper(module.Name, base)) return std::nullopt;
    if (StartsWith(module.Name, "__")) continue;
    names += (names.empty() ? "" : ", ") + module.Name;
  }
  return Quoted(base) + " is none of the listing's modules, so no routine of it is shown" +
         (names.empty() ? std::string(" (the listing names no module)")
                        : "; its modules are: " + names);
}

std::string TakeWindowOptions(std::string_view commandLine, WindowOptions& options) {
  const std::string_view rest = WithoutExecutable(commandLine);
  const std::string_view executable = commandLine.substr(0, commandLine.size() - rest.size());
  std::string_view arguments = rest;
  for (;;) {
    const std::size_t start = arguments.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    const std::string_view word = arguments.substr(start, arguments.find(' ', start) - start);
    if (word != kNoWatchOption) break;
    options.WatchForRebuilds = false;
    arguments.remove_prefix(start + word.size());
  }
  // What stays after an option starts with its blank or is empty, so the paths keep their
  // separation from the executable token.
  return std::string(executable) + std::string(arguments);
}

std::string WithExtension(std::string_view path, std::string_view extension) {
  return std::string(WithoutExtensionOf(path)).append(extension);
}

std::string ListingFileOf(std::string_view projectFile) {
  return WithExtension(projectFile, ".lst");
}

std::string CallerTableFileOf(std::string_view projectFile) {
  return std::string(projectFile).append(kCallerTableSuffix);
}

ProjectPaths PathsOf(std::string projectFile, std::string unitFile) {
  ProjectPaths paths;
  paths.ListingFile = ListingFileOf(projectFile);
  paths.CallerTableFile = CallerTableFileOf(projectFile);
  paths.ProjectFile = std::move(projectFile);
  paths.UnitFile = std::move(unitFile);
  return paths;
}

namespace {

// No path to an existing file is longer; a comma further on cannot end the project's path.
constexpr std::size_t kLongestPath = 4096;

// Where "PROJECT,UNIT" splits: at the first comma that leaves an existing project file before
// it, so that a folder with a comma in its name ("x,y/Blinker.ppj,Blinker.mpas") stays whole;
// where none does (the files are missing, as the reload will say), at the first comma. Only
// commas within the longest path are tried: the test costs a look at the disk each.
std::size_t ProjectComma(std::string_view items) {
  const std::size_t first = items.find(',');
  for (std::size_t comma = first; comma != std::string_view::npos && comma <= kLongestPath;
       comma = items.find(',', comma + 1)) {
    const std::string project = StripQuotes(TrimView(items.substr(0, comma)));
    if (!project.empty() && FileExists(project)) return comma;
  }
  return first;
}

}  // namespace

ProjectPaths DerivePaths(std::string_view commandLine) {
  const std::string_view rest = TrimView(WithoutExecutable(commandLine));
  const std::size_t comma = ProjectComma(rest);
  if (comma == std::string_view::npos) return PathsOf({}, {});
  return PathsOf(StripQuotes(TrimView(rest.substr(0, comma))),
                 StripQuotes(TrimView(rest.substr(comma + 1))));
}

std::string CommandLineFromArgs(int argc, const char* const* argv) {
  std::string line = "\"";
  if (argc > 0 && argv[0] != nullptr) line += argv[0];
  line += '"';
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    line += argv[i];
  }
  return line;
}

std::string ProcessCommandLine([[maybe_unused]] int argc,
                               [[maybe_unused]] const char* const* argv) {
#ifdef _WIN32
  return WideCommandLine();
#else
  return CommandLineFromArgs(argc, argv);
#endif
}

}  // namespace vantrel
