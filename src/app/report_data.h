#pragma once
// What one run of vantrel-report found, shared by its text, JSON and HTML writers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/report_calls.h"
#include "app/report_compiled.h"
#include "app/report_project.h"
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
  std::optional<std::string> error;
};

struct GlobalReport {
  std::string name;
  bool isGlobal = false;  // among the listing's globals, compared as the analysis compares
  StringList users;
  std::optional<std::string> error;
};

struct Report {
  AnalysisModel model;
  std::string deviceName;
  std::vector<std::string> messages;
  std::vector<std::string> warnings;  // said before the error, in the header
  std::optional<std::string> error;
  std::optional<ErrorLocation> errorLocation;  // where in which file the reload's failure lay
  bool reloadCompleted = false;
  std::vector<RoutineReport> routines;
  std::vector<GlobalReport> globals;
  std::optional<CallsSection> calls;
  std::optional<std::vector<std::string>> checkFailures;  // with --check
  std::optional<MemorySection> memory;
  std::optional<ProjectSection> project;
  std::optional<CompiledSection> compiled;
};

}  // namespace vantrel
