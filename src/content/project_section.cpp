/*
 * Runs the project's analysis over a build that is already read and packs the outcome, with the
 * names from the listing's tables, into one value. When the analysis fails, only the globals asked
 * for and the error are filled in.
 */
#include "content/project_section.h"

#include <utility>

namespace vantrel {

namespace {

std::vector<std::string> RoutineNamesOf(const ListingTables& tables) {
  std::vector<std::string> names;
  for (const ProcedureItem& routine : tables.RoutineTable) names.push_back(routine.Name);
  return names;
}

}  // namespace

ProjectSection BuildProjectSection(const AnalysisModel& build,
                                   const std::vector<std::string>& globals,
                                   ProjectProgress* progress) {
  ProjectSection section;
  section.globals = globals;
  // Finished is said however the analysis ends, so that a bar never stays on the terminal.
  struct Following {
    ProjectProgress* progress;
    explicit Following(ProjectProgress* p) : progress(p) {
      if (progress != nullptr) progress->Started();
    }
    ~Following() {
      if (progress != nullptr) progress->Finished();
    }
    // A copy would call Finished a second time from its own destructor.
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;
  } following(progress);
  ProjectAnalysisOptions options;
  // The pointer is captured by value, and a null one turns each call into nothing, so the analysis
  // need not know whether anyone follows it.
  options.Progress = [progress](std::size_t done, std::size_t total) {
    if (progress != nullptr) progress->Update(done, total);
  };
  BuildProjectAnalysis run = AnalyseProjectOfBuild(build, options);
  section.error = std::move(run.Error);
  if (section.error) return section;
  section.globalNames = build.Listing.GlobalNames.Lines();
  section.routineNames = RoutineNamesOf(build.Listing);
  section.analysis = std::move(run.Analysis);
  return section;
}

}  // namespace vantrel
