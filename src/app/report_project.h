#pragma once
// vantrel-report --project: every unit of the project, found how, analysed against the one
// listing; the users of globals and the source callers of routines across the units.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/json_writer.h"
#include "model/analysis_model.h"
#include "project/project_analysis.h"

namespace vantrel {

struct ProjectSection {
  ProjectAnalysis analysis;
  std::vector<std::string> globalNames;   // the listing's, in table order
  std::vector<std::string> routineNames;  // the routine table's, in table order
  std::vector<std::string> globals;       // asked for with --global
  std::optional<std::string> error;       // the listing could not be analysed
};

// The project of the model's paths. The model's tables serve when the reload completed;
// otherwise the listing is analysed again here (the unit's failure must not hide the
// project). With a progress stream, a bar is drawn on it once the analysis takes over a second.
ProjectSection BuildProjectSection(const AnalysisModel& model, bool reloadCompleted,
                                   const std::vector<std::string>& globals, std::ostream* progress);

void WriteProjectJson(JsonWriter& w, const ProjectSection& section);
void PrintProject(std::ostream& out, const ProjectSection& section);

// Whether err is the process's standard error and that is a terminal.
bool IsTerminalStderr(const std::ostream& err);

}  // namespace vantrel
