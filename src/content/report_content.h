#pragma once
// What one run of the report finds, assembled once as values: the header, the unit's routines,
// the users of globals, and the sections asked for. The report's text, JSON and HTML only draw
// it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/calls_section.h"
#include "content/compiled_section.h"
#include "content/project_section.h"
#include "analysis/source_change.h"
#include "model/analysis_model.h"
#include "support/errors.h"
#include "support/string_list.h"

namespace vantrel {

struct RoutineReport {
  std::string name;
  std::uint32_t start = 0;
  std::optional<std::uint64_t> line;  // of the heading in the file on disk; none when not found
  StringList parameters, localVariables, eliminatedLocals, usedGlobals, calledRoutines,
      usedIdentifiers;
  // The locals only the compiled code shows, with their register or "frame" (RoutineResults).
  std::vector<std::pair<std::string, std::string>> localHomes;
  StringList compilerCells;  // the compiler's cells the listing gives it (RoutineResults)
  std::optional<std::string> error;
};

struct GlobalReport {
  std::string name;
  bool isGlobal = false;  // among the listing's globals, compared as the analysis compares
  // No global but a 0-byte alias of the variables section (a pin's or a bit's name), at
  // aliasAddress: users are the routines that name it.
  bool isAlias = false;
  std::uint32_t aliasAddress = 0;
  StringList users;
  std::optional<std::string> error;
};

struct Report {
  std::shared_ptr<const AnalysisModel> build;  // what was read
  std::string deviceName;
  std::vector<std::string> messages;
  std::vector<std::string> warnings;  // said before the error, in the header
  // The unit's file differs from what the build compiled (the listing's marker lines).
  std::optional<SourceChange> unitChanged;
  std::optional<std::string> error;
  std::optional<ErrorLocation> errorLocation;  // where in which file the reload's failure lay
  bool reloadCompleted = false;
  std::vector<RoutineReport> routines;
  std::vector<GlobalReport> globals;
  // The names searched that are none of the listing's globals, each once, in the order asked.
  std::vector<std::string> unknownGlobals;
  std::optional<CallsSection> calls;
  std::optional<std::vector<std::string>> checkFailures;  // with --check
  std::optional<MemorySection> memory;
  std::optional<ProjectSection> project;
  std::optional<CompiledSection> compiled;
};

// What a run is asked for.
struct ReportRequest {
  std::vector<std::string> files;  // PROJECT UNIT, or one argument PROJECT,UNIT (or PROJECT alone)
  std::string hideFile;
  std::vector<std::string> globals;  // the users of each are searched
  std::string deviceFile;            // the device table
  bool calls = false;                // the call graph against the device's stack
  bool check = false;                // the stack judged (implies calls)
  bool memory = false;               // where RAM and ROM go
  bool project = false;              // every unit of the project (implies the compiled check)
  bool compiled = false;             // the unit's routines against their compiled code
  bool summary = false;              // the header, the stack, RAM and ROM only
};

// Reloads the files of the request, analyses the unit's routines (side by side on the
// machine's cores) and the users of the globals, and builds the sections asked for. progress,
// when given, follows the project's analysis.
Report BuildReport(const ReportRequest& request, ProjectProgress* progress = nullptr);

}  // namespace vantrel
