#pragma once
// The overview: a window of its own beside the main window, with the calls, the memory and the
// whole project as sortable, filterable tables. It never holds the main window up: it is not
// modal, and the project tab's analysis runs on a worker thread.

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>
#include <memory>
#include <string>

#include "ui/overview_compiled.h"
#include "ui/overview_data.h"
#include "ui/project_runner.h"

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
  static constexpr int kCompiledTab = 3;

  explicit OverviewWindow(QWidget* parent = nullptr);
  ~OverviewWindow() override;

  // What the last reload found; every tab is built again from it.
  void SetData(const OverviewData& figures);
  // The status line's facts, one a line, shown whole above the tabs.
  void SetFacts(const QString& facts);
  QString FactsShown() const;
  // How the project is analysed from now on (none: nothing to analyse). What an earlier run
  // found is dropped; the analysis runs again once the project tab is shown.
  void SetProjectJob(ProjectJob job);
  // Stops a running analysis and waits for it, and drops what a run found: the files it read
  // are about to change.
  void DropProject();
  // Starts the project analysis (again); a run still going is stopped first.
  void StartProject();
  // Asks the running analysis to stop; the tab says so once it has.
  void CancelProject();

  // Brings the window up on a tab (or the one shown, for -1) with the named entry selected
  // where that tab has it. On the memory tab a variable is looked for among owner's first (the
  // routine whose list named it), and revealed however deep it lies.
  void Open(int tab, const std::string& name, const std::string& owner = {});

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

  // The routines of the project whose source calls the routine selected in the call tree, as
  // "Unit.Routine"; empty until the project has been analysed.
  QStringList SourceCallersShown() const;

  // Selects the first call of the routine in the tree; false when the tree lacks it.
  bool SelectRoutine(const std::string& name);
  // Selects the variable in the memory tree and opens the rows above it: one of owner's when
  // the routine has one of that name, else the first (ignoring case); false when none is there.
  bool SelectVariable(const std::string& name, const std::string& owner);
  QTreeView& MemoryTreeView() { return *memoryTree_; }

  // The project tab: what the last run found (none before a run has ended), its tables.
  const ProjectOutcome* Project() const { return project_.get(); }
  ProjectRunner& Runner() { return runner_; }
  const QStandardItemModel& UnitModel() const { return *unitModel_; }
  const QStandardItemModel& GlobalModel() const { return *globalModel_; }
  QSortFilterProxyModel& GlobalView() { return globalProxy_; }
  QLineEdit& ProjectSearch() { return *projectSearch_; }
  QTreeView& UnitTable() { return *unitTree_; }
  QSplitter& ProjectSplitter() { return *projectSplit_; }
  QPushButton& ProjectCancelButton() { return *projectCancel_; }
  QPushButton& ProjectStartButton() { return *projectStart_; }
  QProgressBar& ProjectProgress() { return *projectProgress_; }
  QString ProjectStateShown() const { return projectState_->text(); }
  // The global selected in the project tab and its users, as listed.
  QString GlobalUsersTitle() const { return usersTitle_->text(); }
  // What the tab says after a double-click on a routine of another unit.
  QString ProjectNoteShown() const { return projectNote_->text(); }
  QStringList GlobalUsersShown() const;
  QStringList UnusedGlobalsShown() const;
  QStringList SetApartGlobalsShown() const;
  CompiledTab& Compiled() { return *compiledTab_; }
  // Selects the global in the project tab and lists its users; false when the last run's
  // listing lacks it or no run has ended.
  bool SelectGlobal(const std::string& name);

 signals:
  // A routine was double-clicked in the call tree.
  void RoutineChosen(const std::string& name);

 private:
  QWidget* CreateCallsTab();
  QWidget* CreateMemoryTab();
  QWidget* CreateProjectTab();
  void ShowNeighbours(const QModelIndex& proxyIndex);
  // The callers and callees of a routine of the graph, whether the tree shows it or not.
  void ShowNeighboursOf(const std::string& name);
  void ShowUsers(const QModelIndex& proxyIndex);
  // A "Unit.Routine" entry was double-clicked: the main window selects the routine when it
  // shows that unit; otherwise the tab says which unit to open.
  void OpenProjectRoutine(const QModelIndex& index);
  // Starts the analysis when the project tab is in sight and nothing is known or running.
  void StartProjectIfShown();
  void ShowProjectProgress(qint64 done, qint64 total);
  void ShowProject(std::shared_ptr<const ProjectOutcome> outcome);
  void ShowProjectIdle(const QString& state);

 protected:
  void showEvent(QShowEvent* event) override;
  // A closed overview analyses nothing: the run stops and starts again when it is shown.
  void closeEvent(QCloseEvent* event) override;

 private:
  OverviewData data_;
  QTabWidget* tabs_ = nullptr;
  QLabel* facts_ = nullptr;

  QLabel* worstCase_ = nullptr;
  QLineEdit* callSearch_ = nullptr;
  QTreeView* callTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> callModel_;
  OverviewProxy callProxy_;
  QLabel* neighboursTitle_ = nullptr;
  QStandardItemModel callers_;
  QStandardItemModel callees_;
  QLabel* sourceCallersTitle_ = nullptr;
  QStandardItemModel sourceCallers_;

  QLabel* memoryTotals_ = nullptr;
  QLineEdit* memorySearch_ = nullptr;
  QTreeView* memoryTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> memoryModel_;
  OverviewProxy memoryProxy_;

  ProjectJob projectJob_;
  std::shared_ptr<const ProjectOutcome> project_;
  // The global to select once the run ends (the "Users of" menu entry came before it).
  std::string pendingGlobal_;
  // The user cancelled: the tab waits for "Analyse again" instead of starting by itself.
  bool projectCancelled_ = false;
  QLabel* projectState_ = nullptr;
  QProgressBar* projectProgress_ = nullptr;
  QPushButton* projectCancel_ = nullptr;
  QPushButton* projectStart_ = nullptr;
  QLineEdit* projectSearch_ = nullptr;
  QSplitter* projectSplit_ = nullptr;
  QTreeView* unitTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> unitModel_;
  QSortFilterProxyModel unitProxy_;
  QTreeView* globalTree_ = nullptr;
  std::unique_ptr<QStandardItemModel> globalModel_;
  QSortFilterProxyModel globalProxy_;
  QLabel* usersTitle_ = nullptr;
  QLabel* projectNote_ = nullptr;
  QStandardItemModel users_;
  QStandardItemModel unused_;
  QStandardItemModel setApart_;
  CompiledTab* compiledTab_ = nullptr;
  // Declared last: destroyed first, so its run is joined while everything it reports to lives.
  ProjectRunner runner_;
};

}  // namespace vantrel::ui
