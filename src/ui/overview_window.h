#pragma once
// The overview: a window of its own beside the main window, with the calls, the memory and the
// whole project as sortable, filterable tables. It never holds the main window up: it is not
// modal, and the project tab's analysis runs on a worker thread.

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>
#include <memory>
#include <string>

#include "ui/overview_data.h"

namespace vantrel::ui {

// Sorts and filters a tree; the top rows keep the order the model gives them (RAM above ROM,
// main above the interrupts) whichever way the rows below them are sorted.
class OverviewProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class OverviewWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCallsTab = 0;
  static constexpr int kMemoryTab = 1;
  static constexpr int kProjectTab = 2;

  explicit OverviewWindow(QWidget* parent = nullptr);
  ~OverviewWindow() override;

  // What the last reload found; every tab is built again from it.
  void SetData(const OverviewData& figures);
  // Brings the window up on a tab (or the one shown, for -1) with the named entry selected
  // where that tab has it.
  void Open(int tab, const std::string& name);

  QTabWidget& Tabs() { return *tabs_; }
  const QStandardItemModel& CallModel() const { return *callModel_; }
  const QStandardItemModel& MemoryModel() const { return *memoryModel_; }
  QSortFilterProxyModel& CallView() { return callProxy_; }
  QSortFilterProxyModel& MemoryView() { return memoryProxy_; }
  QTreeView& CallTree() { return *callTree_; }
  QLineEdit& CallSearch() { return *callSearch_; }
  QLineEdit& MemorySearch() { return *memorySearch_; }
  // The routine selected in the call tree and its neighbours as listed.
  QStringList CallersShown() const;
  QStringList CalleesShown() const;
  QString WorstCaseShown() const { return worstCase_->text(); }

  // Selects the first call of the routine in the tree; false when the tree lacks it.
  bool SelectRoutine(const std::string& name);

 signals:
  // A routine was double-clicked in the call tree.
  void RoutineChosen(const std::string& name);

 private:
  QWidget* CreateCallsTab();
  QWidget* CreateMemoryTab();
  QWidget* CreateProjectTab();
  void ShowNeighbours(const QModelIndex& proxyIndex);

  OverviewData data_;
  QTabWidget* tabs_ = nullptr;

  QLabel* worstCase_ = nullptr;
  QLineEdit* callSearch_ = nullptr;
  QTreeView* callTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> callModel_;
  OverviewProxy callProxy_;
  QLabel* neighboursTitle_ = nullptr;
  QStandardItemModel callers_;
  QStandardItemModel callees_;

  QLabel* memoryTotals_ = nullptr;
  QLineEdit* memorySearch_ = nullptr;
  QTreeView* memoryTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> memoryModel_;
  OverviewProxy memoryProxy_;
};

}  // namespace vantrel::ui
