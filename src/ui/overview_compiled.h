#pragma once
// The overview's Compiled tab: each routine of the project whose source analysis and compiled
// code disagree, once the project has been analysed. A routine whose code names globals or
// calls the source analysis did not find is where the source scan missed part of the body.

#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>
#include <memory>

#include "ui/overview_data.h"

namespace vantrel::ui {

// Columns of the compiled-code check.
enum CompiledColumn {
  kCompiledRoutine,      // "Unit.Routine"
  kCompiledOnly,         // named by the code, not found in the source
  kCompiledSourceOnly,   // found in the source, not named by the code
  kCompiledCodeLines,    // the first and last lines the code's markers give
  kCompiledSourceLines,  // the source analysis's span, where known
  kCompiledColumns
};

// One row per routine that differs, in the project's order; the routine's name is in the
// first column's kRoutineRole.
std::unique_ptr<QStandardItemModel> BuildCompiledModel(const ProjectOutcome& project);

// The line above the table.
QString CompiledSummaryText(const ProjectOutcome* project);

class CompiledTab final : public QWidget {
 public:
  explicit CompiledTab(QWidget* parent = nullptr);

  // What the last run found; none before a run has ended.
  void Show(const ProjectOutcome* project);

  const QStandardItemModel& Model() const { return *model_; }
  QString SummaryShown() const { return summary_->text(); }
  QLineEdit& Search() { return *search_; }

 private:
  QLabel* summary_ = nullptr;
  QLineEdit* search_ = nullptr;
  QTreeView* tree_ = nullptr;
  std::unique_ptr<QStandardItemModel> model_;
  QSortFilterProxyModel proxy_;
};

}  // namespace vantrel::ui
