#pragma once
// Every unit of the project, found how, analysed against the one listing; the users of globals
// and the source callers of routines across the units, as values (--project).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/project_analysis.h"
#include "model/analysis_model.h"

namespace vantrel {

struct ProjectSection {
  ProjectAnalysis analysis;
  std::vector<std::string> globalNames;   // the listing's, in table order
  std::vector<std::string> routineNames;  // the routine table's, in table order
  std::vector<std::string> globals;       // asked for with --global
  std::optional<std::string> error;       // the listing could not be analysed
};

// Told how the project's analysis advances, unit by unit (a terminal draws a bar).
class ProjectProgress {
 public:
  virtual ~ProjectProgress() = default;
  virtual void Started() = 0;
  virtual void Update(std::size_t done, std::size_t total) = 0;
  virtual void Finished() = 0;
};

// The project of a build, against its listing's tables (the unit's failure does not hide the
// project). progress, when given, follows the analysis.
ProjectSection BuildProjectSection(const AnalysisModel& build,
                                   const std::vector<std::string>& globals,
                                   ProjectProgress* progress);

}  // namespace vantrel
