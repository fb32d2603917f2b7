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
};

// Columns of the call tree.
enum CallColumn { kCallName, kCallModule, kCallDepth, kCallColumns };
// Columns of the memory tree.
enum MemoryColumn {
  kMemoryName,
  kMemoryKind,
  kMemorySize,
  kMemoryAddress,
  kMemoryShare,
  kMemoryColumns
};

// One row per call of the caller table: each root with its callees below it, every call site
// written out. Depth is the return-stack levels in use while the routine runs. A call that
// closes a recursion is a row without children.
std::unique_ptr<QStandardItemModel> BuildCallTreeModel(const OverviewData& data);

// Two top rows, "RAM" and "ROM". RAM: modules, their routines, and the variables of each (a
// module's variables of no routine directly below it); ROM: modules and their routines. Each
// row's share is of its top row's total.
std::unique_ptr<QStandardItemModel> BuildMemoryModel(const OverviewData& data);

// The worst case against the device, for the top of the Calls tab.
QString WorstCaseText(const OverviewData& data);
// The sums and distinct bytes, for the top of the Memory tab.
QString MemoryTotalsText(const OverviewData& data);

}  // namespace vantrel::ui
