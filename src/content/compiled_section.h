#pragma once
// Each routine's source analysis held against its compiled code, as values (--compiled, and the
// window's Compiled tab).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/compiled_check.h"
#include "analysis/project_analysis.h"
#include "listing/compiled_code.h"
#include "model/analysis_model.h"

namespace vantrel {

struct RoutineReport;

struct CompiledRow {
  CompiledCheck check;
  std::optional<CompiledRoutine> block;  // its compiled code, when the code part has a block
  std::optional<std::uint64_t> codeFirst, codeLast;  // the block's marked lines in the unit
  bool differs = false;
};

struct CompiledSection {
  std::vector<CompiledRow> routines;
  std::size_t blocks = 0;     // blocks in the code part
  std::size_t differing = 0;  // routines whose analysis and code disagree
};

// The unit's routines whose analysis completed, against the model's listing (code: its code
// part, read).
CompiledSection CompiledSectionOfUnit(const AnalysisModel& model, const CompiledCode& code,
                                      const std::vector<RoutineReport>& routines);
// Every routine of the project's analysed units.
CompiledSection CompiledSectionOfProject(const ProjectAnalysis& project);

}  // namespace vantrel
