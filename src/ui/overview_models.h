#pragma once
// The overview's tables as Qt item models, built from the core's results: the caller table as
// a tree and the memory by module, routine and variable. Kept apart from the window so the
// tests can hold each model against the results it came from.

#include <QStandardItemModel>
#include <memory>

#include "ui/overview_data.h"

namespace vantrel::ui {

// The roles the models carry beside the shown text.
enum OverviewRole {
  kSortRole = Qt::UserRole + 1,  // numbers as numbers, so that 10 sorts after 9
  kShareRole,                    // a row's part of its whole, 0 to 1, for the bar
  kRoutineRole,                  // the routine a row stands for (bytes of its name)
  kOnDeepestPathRole,            // true on the rows of a root's deepest chain
  kVariableRole,                 // the variable a memory row stands for (bytes of its name)
  kUnitIndexRole,                // a "Unit.Routine" entry's unit: its index among the units
  kFailedRole,                   // true on every cell of a unit whose reading or analysis failed
};

// Columns of the call tree.
enum CallColumn { kCallName, kCallModule, kCallDepth, kCallSeen, kCallColumns };
// Columns of the memory tree.
enum MemoryColumn {
  kMemoryName,
  kMemoryKind,
  kMemorySize,
  kMemoryAddress,
  kMemoryShare,
  kMemoryColumns
};

// Columns of the project's units.
enum UnitColumn {
  kUnitFile,
  kUnitFoundBy,
  kUnitKind,
  kUnitRoutines,
  kUnitState,
  kUnitNote,
  kUnitPath,
  kUnitColumns
};
// Columns of the project's globals.
enum GlobalColumn { kGlobalName, kGlobalUsers, kGlobalColumns };

// One row per call of the caller table: each root with its callees below it, every call site
// written out. Depth is the return-stack levels in use while the routine runs. A call that
// closes a recursion is a row without children.
std::unique_ptr<QStandardItemModel> BuildCallTreeModel(const OverviewData& data);

// Two top rows, "RAM" and "ROM". RAM: modules, their routines, and the variables of each (a
// module's variables of no routine directly below it); ROM: modules and their routines. Each
// row's share is of its top row's total.
std::unique_ptr<QStandardItemModel> BuildMemoryModel(const OverviewData& data);

// One row per unit of the project in the order it was found: the file as the project names
// it, how it was found, its kind, its routines (when analysed), its state or failure, the note on
// how it was found and where. A unit's row carries its file's bytes in kRoutineRole.
std::unique_ptr<QStandardItemModel> BuildUnitsModel(const ProjectOutcome& project);

// One row per global of the listing, in table order, with the number of the project's
// routines that use it; the global's bytes are in kRoutineRole.
std::unique_ptr<QStandardItemModel> BuildGlobalsModel(const ProjectOutcome& project);

// The model's rows replaced by one per routine, "Unit.Routine", each with its unit's index in
// kUnitIndexRole and the routine's bytes in kRoutineRole.
void FillRoutines(QStandardItemModel& model, const ProjectAnalysis& analysis,
                  const std::vector<RoutineRef>& refs);

// The line above the project's tables once a run has ended.
QString ProjectSummaryText(const ProjectOutcome& project);

// The worst case against the device, for the top of the Calls tab.
QString WorstCaseText(const OverviewData& data);
// The sums and distinct bytes, for the top of the Memory tab.
QString MemoryTotalsText(const OverviewData& data);

}  // namespace vantrel::ui
