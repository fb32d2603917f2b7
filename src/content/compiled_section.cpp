/*
 * Builds the rows that set source routines beside their compiled code, for one unit or for a whole
 * project. The unit's version runs each check itself, the project's takes the checks already made,
 * and both pass them through RowOf and count the rows that differ.
 */
#include "content/compiled_section.h"

#include <string>

#include "content/report_content.h"
#include "source/unit_routines.h"

namespace vantrel {

namespace {

// The check is moved into the row last, because the lines and the verdict are worked out from it
// first. Without a compiled counterpart, block keeps its default value.
CompiledRow RowOf(const CompiledCode& code, CompiledCheck check) {
  CompiledRow row;
  if (check.Compiled) row.block = code.Routines.at(*check.Compiled);
  row.codeFirst = check.CodeFirstLine(code);
  row.codeLast = check.CodeLastLine(code);
  row.differs = check.Differs(code);
  row.check = std::move(check);
  return row;
}

}  // namespace

CompiledSection CompiledSectionOfUnit(const AnalysisModel& model, const CompiledCode& code,
                                      const std::vector<RoutineReport>& routines) {
  CompiledSection section;
  section.blocks = code.Routines.size();
  const std::string unit = UnitBaseNameOf(model.Paths.UnitFile);
  const NameSet<Latin1Fold> setApart = SetApartNames(model.Listing, {});
  for (const RoutineReport& routine : routines) {
    // A routine with an error gets no row and cannot count as differing, while blocks still counts
    // all compiled routines.
    if (routine.error) continue;
    CompiledCheck check =
        CheckCompiledRoutine(code, unit, routine.name, routine.usedGlobals.Lines(),
                             routine.calledRoutines.Lines(), setApart);
    check.SourceFirstLine = routine.line;
    section.routines.push_back(RowOf(code, std::move(check)));
    if (section.routines.back().differs) ++section.differing;
  }
  return section;
}

CompiledSection CompiledSectionOfProject(const ProjectAnalysis& project) {
  CompiledSection section;
  section.blocks = project.Compiled.Routines.size();
  for (const CompiledCheck& check : project.CompiledChecks) {
    section.routines.push_back(RowOf(project.Compiled, check));
    if (section.routines.back().differs) ++section.differing;
  }
  return section;
}

}  // namespace vantrel
