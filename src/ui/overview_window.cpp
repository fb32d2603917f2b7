/*
 * Shows a run's results in a separate top-level window with four tabs: calls, memory, project and
 * compiled code. SetData takes the figures of one run and rebuilds the call and memory trees from
 * them. The project tables follow another path: SetProjectJob stores a job, StartProjectIfShown
 * hands it to the runner once a tab that needs it is visible, and the runner's Finished signal
 * brings the outcome to ShowProject. A null project_ means that there is no outcome yet, and the
 * calls tab reads it too, for the callers found in the source. The views look at their models
 * through sorting and filtering proxies, so rows found in a model are mapped to the proxy before
 * they are selected.
 */
#include "ui/overview_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "source/unit_routines.h"
#include "support/string_list.h"
#include "support/tuv_strings.h"
#include "ui/overview_models.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

const QColor kBarColour(120, 160, 220);

// A bar as wide as the row's share of its whole, with the percentage on it.
class ShareBarDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The base class paints first, so background and selection lie under the bar, and the text comes
  // last to stay readable on it. In a cell 140 pixels wide the bar has 136 to fill; a share of
  // 0.25 gives 34 pixels and "25.0 %". The clamp limits the bar but not the printed figure. A row
  // without kShareRole reads as 0: no bar, and "0.0 %".
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const double share = index.data(kShareRole).toDouble();
    QRect bar = option.rect.adjusted(2, 3, -2, -3);
    bar.setWidth(static_cast<int>(bar.width() * std::clamp(share, 0.0, 1.0)));
    painter->save();
    painter->fillRect(bar, kBarColour);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight,
                      QStringLiteral("%1 %").arg(share * 100.0, 0, 'f', 1));
    painter->restore();
  }
};

// Recursive filtering keeps the parents of a matching row, without which a match deep in a tree
// would vanish with them. The filter reads column 0, so text in the other columns is not searched,
// while sorting compares kSortRole instead of the shown text.
void SetUpProxy(QSortFilterProxyModel& proxy) {
  proxy.setSortRole(kSortRole);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.setRecursiveFilteringEnabled(true);
  proxy.setFilterKeyColumn(0);
}

// Uniform row heights let the view measure one row for all, which holds as long as no cell needs a
// taller row. The tree's selection model comes into being with setModel, so connections to it have
// to be made after this call.
QTreeView* NewTree(QSortFilterProxyModel& proxy, const char* name, QWidget* parent) {
  auto* tree = Named(new QTreeView(parent), name);
  tree->setModel(&proxy);
  tree->setSortingEnabled(true);
  tree->setUniformRowHeights(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setAlternatingRowColors(true);
  return tree;
}

// The text is matched literally: a dot or bracket typed here stands for itself. The proxy is the
// connection's context object, so the captured reference is not used once the proxy is gone.
QLineEdit* NewSearch(QSortFilterProxyModel& proxy, const char* name, QWidget* parent) {
  auto* search = Named(new QLineEdit(parent), name);
  search->setPlaceholderText(QStringLiteral("Search names"));
  search->setClearButtonEnabled(true);
  QObject::connect(search, &QLineEdit::textChanged, &proxy,
                   [&proxy](const QString& text) { proxy.setFilterFixedString(text); });
  return search;
}

// Reads the first cell of the top-level rows; each of them must hold an item, since the pointer is
// used unchecked.
QStringList Column(const QStandardItemModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) names.append(model.item(row)->text());
  return names;
}

// clear() deletes the former items, and appendRow passes the new ones to the model, so nothing
// here has to be freed.
void Fill(QStandardItemModel& model, const QStringList& names) {
  model.clear();
  for (const QString& name : names) {
    auto* item = new QStandardItem(name);
    item->setEditable(false);
    model.appendRow(item);
  }
}

QListView* NewList(QStandardItemModel& model, const char* name, QWidget* parent) {
  auto* list = Named(new QListView(parent), name);
  list->setModel(&model);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}

// Plain text keeps a "<" in a name from being taken as markup, which a QLabel would otherwise try
// to detect.
QLabel* NewCaption(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (name != nullptr) Named(label, name);
  return label;
}

// The routine's bytes are read from column 0, so a click in any column of the row gives the same
// answer. An invalid index, or a row that stands for no routine, gives an empty string, which the
// callers treat as "nothing chosen".
std::string RoutineOf(const QModelIndex& index) {
  return index.siblingAtColumn(0).data(kRoutineRole).toByteArray().toStdString();
}

// The first row, depth first, whose routine has the name (ignoring case, as the compiler's
// names compare).
QStandardItem* FindRoutine(QStandardItem* parent, const std::string& name) {
  // A row is tested before the rows below it, so of a routine written out at several call sites
  // the topmost in walking order is found. The parent passed in is not tested itself.
  for (int row = 0; row < parent->rowCount(); ++row) {
    QStandardItem* child = parent->child(row, 0);
    if (EqualsIgnoringCaseLatin1(child->data(kRoutineRole).toByteArray().toStdString(), name))
      return child;
    if (QStandardItem* below = FindRoutine(child, name)) return below;
  }
  return nullptr;
}

}  // namespace

// Top-level rows keep the source model's order whichever way the user sorts; the rows below them
// sort normally. For a descending sort Qt asks with the sides swapped: to put row 0 before row 1
// it calls lessThan(1, 0), where 1 < 0 is false and "ascending" is false too, so the two agree and
// the answer is true.
bool OverviewProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (!left.parent().isValid() && !right.parent().isValid())
    return (left.row() < right.row()) == (sortOrder() == Qt::AscendingOrder);
  return QSortFilterProxyModel::lessThan(left, right);
}

// Qt::Window makes this a window of its own even with a parent, which still owns and deletes it.
OverviewWindow::OverviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Overview"));
  // Closing the main window ends the program, the overview open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Vantrel overview"));
  resize(760, 520);
  SetUpProxy(callProxy_);
  SetUpProxy(memoryProxy_);
  SetUpProxy(unitProxy_);
  SetUpProxy(globalProxy_);
  auto* layout = new QVBoxLayout(this);
  // The status line's whole text, which the main window's line may have to cut.
  facts_ = Named(new QLabel(this), "Facts");
  facts_->setTextFormat(Qt::PlainText);
  facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  facts_->setVisible(false);
  layout->addWidget(facts_);
  tabs_ = Named(new QTabWidget(this), "OverviewTabs");
  // The order of the addTab calls gives the tabs their indices, and these must agree with
  // kCallsTab, kMemoryTab, kProjectTab and kCompiledTab, which Open and StartProjectIfShown
  // compare with.
  tabs_->addTab(CreateCallsTab(), QStringLiteral("Calls"));
  tabs_->addTab(CreateMemoryTab(), QStringLiteral("Memory"));
  // Built before the project tab, which fills it with each run's outcome.
  compiledTab_ = Named(new CompiledTab(this), "CompiledTab");
  tabs_->addTab(CreateProjectTab(), QStringLiteral("Project"));
  tabs_->addTab(compiledTab_, QStringLiteral("Compiled"));
  layout->addWidget(tabs_);
  // Comes last because it writes to labels, trees and lists that the tab builders create. Empty
  // figures also give the window its call and memory models, which SelectRoutine and
  // SelectVariable use without a null check.
  SetData(OverviewData());
}

// The run reads files and tables of its own job; it is joined before any of the window goes.
OverviewWindow::~OverviewWindow() { runner_.StopAndJoin(); }

QWidget* OverviewWindow::CreateCallsTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  worstCase_ = Named(new QLabel(page), "WorstCase");
  worstCase_->setTextFormat(Qt::PlainText);
  worstCase_->setWordWrap(true);
  layout->addWidget(worstCase_);
  // NewSearch connects the proxy's filter before the connection below is made. Qt runs slots in
  // the order they were connected, so the rows are already filtered when expandAll opens what is
  // left.
  callSearch_ = NewSearch(callProxy_, "CallSearch", page);
  // A match may lie deep in a chain whose rows are closed: every row the filter leaves is
  // opened, and the tree goes back to its first levels when the filter is cleared.
  connect(callSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) {
      callTree_->collapseAll();
      callTree_->expandToDepth(1);
    } else {
      callTree_->expandAll();
    }
  });
  layout->addWidget(callSearch_);

  auto* split = new QSplitter(page);
  callTree_ = NewTree(callProxy_, "CallTree", split);
  split->addWidget(callTree_);
  auto* side = new QWidget(split);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  neighboursTitle_ = new QLabel(QStringLiteral("Select a routine"), side);
  neighboursTitle_->setTextFormat(Qt::PlainText);
  sideLayout->addWidget(neighboursTitle_);
  sideLayout->addWidget(NewCaption(QStringLiteral("Called by (caller table)"), side));
  sideLayout->addWidget(NewList(callers_, "Callers", side));
  // The compiler's callers and the source's differ for calls through pointers and for code the
  // compiler eliminated: both are shown.
  sourceCallersTitle_ = NewCaption(QString(), side, "SourceCallersTitle");
  sourceCallersTitle_->setWordWrap(true);
  sideLayout->addWidget(sourceCallersTitle_);
  QListView* sourceCallers = NewList(sourceCallers_, "SourceCallers", side);
  sideLayout->addWidget(sourceCallers);
  connect(sourceCallers, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenProjectRoutine(index); });
  sideLayout->addWidget(NewCaption(QStringLiteral("Calls"), side));
  sideLayout->addWidget(NewList(callees_, "Callees", side));
  split->addWidget(side);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  // SetData swaps the model beneath the proxy, not the tree's own model, so the selection model
  // stays the same and this connection outlives each new set of figures.
  connect(callTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ShowNeighbours(current); });
  // Rows without a routine give an empty name and emit nothing.
  connect(callTree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    const std::string routine = RoutineOf(index);
    if (!routine.empty()) emit RoutineChosen(routine);
  });
  return page;
}

QWidget* OverviewWindow::CreateMemoryTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  memoryTotals_ = Named(new QLabel(page), "MemoryTotals");
  memoryTotals_->setTextFormat(Qt::PlainText);
  memoryTotals_->setWordWrap(true);
  layout->addWidget(memoryTotals_);
  memorySearch_ = NewSearch(memoryProxy_, "MemorySearch", page);
  layout->addWidget(memorySearch_);
  memoryTree_ = NewTree(memoryProxy_, "MemoryTree", page);
  // A view does not take ownership of its delegate; the tree is passed as parent so that the
  // delegate is deleted with it.
  memoryTree_->setItemDelegateForColumn(kMemoryShare, new ShareBarDelegate(memoryTree_));
  layout->addWidget(memoryTree_, 1);
  return page;
}

QWidget* OverviewWindow::CreateProjectTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout();
  projectState_ = Named(NewCaption(QString(), page), "ProjectState");
  projectState_->setWordWrap(true);
  top->addWidget(projectState_, 1);
  projectProgress_ = Named(new QProgressBar(page), "ProjectProgress");
  projectProgress_->setFormat(QStringLiteral("%v of %m units"));
  projectProgress_->setMinimumWidth(160);
  top->addWidget(projectProgress_);
  projectCancel_ = Named(new QPushButton(QStringLiteral("Cancel"), page), "ProjectCancel");
  top->addWidget(projectCancel_);
  projectStart_ = Named(new QPushButton(QStringLiteral("Analyse again"), page), "ProjectStart");
  top->addWidget(projectStart_);
  layout->addLayout(top);
  projectSearch_ = Named(new QLineEdit(page), "ProjectSearch");
  projectSearch_->setPlaceholderText(QStringLiteral("Search units and globals"));
  projectSearch_->setClearButtonEnabled(true);
  // One box filters two tables, hence the direct connection here: NewSearch binds a box to a
  // single proxy.
  connect(projectSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
    unitProxy_.setFilterFixedString(text);
    globalProxy_.setFilterFixedString(text);
  });
  layout->addWidget(projectSearch_);

  projectSplit_ = Named(new QSplitter(Qt::Vertical, page), "ProjectSplitter");
  auto* split = projectSplit_;
  // A handle that can be seen and caught, and panes that never close to nothing (a closed pane
  // hides its failures where no one looks).
  split->setHandleWidth(7);
  split->setChildrenCollapsible(false);
  split->setStyleSheet(QStringLiteral(
      "QSplitter#ProjectSplitter::handle { background: palette(mid); margin: 2px 40%; "
      "border-radius: 1px; }"));
  unitTree_ = NewTree(unitProxy_, "UnitTable", split);
  unitTree_->setRootIsDecorated(false);
  // Interactive columns: the paths and failures are long, their whole text is in the tooltip.
  unitTree_->header()->setSectionResizeMode(QHeaderView::Interactive);
  unitTree_->header()->setStretchLastSection(true);
  split->addWidget(unitTree_);
  auto* lower = new QSplitter(split);
  globalTree_ = NewTree(globalProxy_, "GlobalTable", lower);
  globalTree_->setRootIsDecorated(false);
  lower->addWidget(globalTree_);
  auto* side = new QWidget(lower);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  usersTitle_ = NewCaption(QStringLiteral("Select a global"), side, "GlobalUsersTitle");
  usersTitle_->setWordWrap(true);
  sideLayout->addWidget(usersTitle_);
  QListView* users = NewList(users_, "GlobalUsers", side);
  sideLayout->addWidget(users, 2);
  connect(users, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenProjectRoutine(index); });
  projectNote_ = NewCaption(QString(), side, "ProjectRoutineNote");
  projectNote_->setWordWrap(true);
  sideLayout->addWidget(projectNote_);
  sideLayout->addWidget(
      NewCaption(QStringLiteral("Globals used by no routine of the project"), side));
  sideLayout->addWidget(NewList(unused_, "UnusedGlobals", side), 1);
  sideLayout->addWidget(NewCaption(
      QStringLiteral("Registers and compiler cells (never counted as unused)"), side));
  sideLayout->addWidget(NewList(setApart_, "SetApartGlobals", side), 1);
  lower->addWidget(side);
  split->addWidget(lower);
  // The units take most of the tab: they are what the tab is opened for, failures included. The
  // globals below may shrink to a few rows (their lists scroll) rather than hold the units up.
  lower->setMinimumHeight(100);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setSizes({300, 200});
  layout->addWidget(split, 1);

  connect(globalTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ShowUsers(current); });
  connect(projectCancel_, &QPushButton::clicked, this, [this] { CancelProject(); });
  connect(projectStart_, &QPushButton::clicked, this, [this] { StartProject(); });
  connect(&runner_, &ProjectRunner::Progress, this, &OverviewWindow::ShowProjectProgress);
  connect(&runner_, &ProjectRunner::Finished, this, &OverviewWindow::ShowProject);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { StartProjectIfShown(); });
  // Puts the tab into its idle state. All widgets above must exist by now, and compiledTab_ as
  // well, because ShowProject writes to them.
  ShowProject(nullptr);
  return page;
}

// The old run is joined before its job is replaced. An earlier cancel applied to the old job, so
// the flag is cleared and the new one may start by itself. pendingGlobal_ is left alone: a global
// asked for before any job was there is selected when this job's outcome arrives.
void OverviewWindow::SetProjectJob(ProjectJob job) {
  DropProject();
  projectJob_ = std::move(job);
  projectCancelled_ = false;
  ShowProject(nullptr);
  StartProjectIfShown();
}

// The callers found in the source go with the outcome, as their rows carry unit indices that mean
// something in that analysis alone.
void OverviewWindow::DropProject() {
  runner_.StopAndJoin();
  project_.reset();
  sourceCallers_.clear();
}

// Without a job nothing changes. The old outcome is dropped first, because ShowProject(nullptr)
// would otherwise draw it again, and the runner is started before that call, because ShowProject
// asks Running() which state to show.
void OverviewWindow::StartProject() {
  if (!projectJob_) return;
  projectCancelled_ = false;
  project_.reset();
  runner_.Start(projectJob_);
  ShowProject(nullptr);
}

// Asks the run to stop and returns without waiting for it. The flag keeps StartProjectIfShown from
// starting the job again at the next change of tab; the disabled button is enabled again by
// ShowProject when it shows a running analysis.
void OverviewWindow::CancelProject() {
  if (!runner_.Running()) return;
  projectCancelled_ = true;
  runner_.Cancel();
  projectCancel_->setEnabled(false);
  projectState_->setText(QStringLiteral("Cancelling the analysis of the project..."));
}

// Puts the work off until someone looks at a tab that needs it. It may be called at any time and
// as often as wanted: an outcome at hand, a run in progress or a cancel by the user each stop it.
// StartProject, SetProjectJob and Open with a global's name lift the cancel.
void OverviewWindow::StartProjectIfShown() {
  const int tab = tabs_->currentIndex();
  if (isVisible() && (tab == kProjectTab || tab == kCompiledTab) && !project_ && !runner_.Running() &&
      !projectCancelled_) {
    StartProject();
  }
}

// With 3 of 12 units done the range is 0 to 12 and the value 3. With a total of 0 the range
// becomes 0 to 1 and the value 1, since Qt shows a range of 0 to 0 as a busy bar.
void OverviewWindow::ShowProjectProgress(qint64 done, qint64 total) {
  // A project of no unit to analyse is as done as it can be: a full bar, not a busy one.
  projectProgress_->setRange(0, static_cast<int>(std::max<qint64>(total, 1)));
  projectProgress_->setValue(static_cast<int>(total == 0 ? 1 : done));
  projectProgress_->setFormat(QStringLiteral("%1 of %2 units").arg(done).arg(total));
  // A report that arrives after a cancel still moves the bar but must not overwrite the
  // "Cancelling" text.
  if (!runner_.CancelRequested()) {
    projectState_->setText(
        QStringLiteral("Analysing the project: %1 of %2 units done.").arg(done).arg(total));
  }
}

// Sets the button to "Analyse"; ShowProject changes it afterwards when there is an outcome.
// Without a job the button is hidden, as StartProject would do nothing.
void OverviewWindow::ShowProjectIdle(const QString& state) {
  projectState_->setText(state);
  projectProgress_->setRange(0, 1);
  projectProgress_->setValue(0);
  projectProgress_->setVisible(false);
  projectCancel_->setVisible(false);
  projectStart_->setVisible(projectJob_ != nullptr);
  projectStart_->setText(QStringLiteral("Analyse"));
}

// A null outcome means "draw the present state again" and does not drop a result already held;
// callers that want it gone reset project_ first. The tables are rebuilt in either case, so
// selections in them are lost.
void OverviewWindow::ShowProject(std::shared_ptr<const ProjectOutcome> outcome) {
  if (outcome) project_ = std::move(outcome);
  // Stands in for a missing outcome so that the tables come out empty by the same path. It lives
  // only for this call, which is why the compiled tab is given project_.get(), null when there is
  // none, and not the address of shown.
  const ProjectOutcome empty;
  const ProjectOutcome& shown = project_ ? *project_ : empty;
  unitModel_ = BuildUnitsModel(shown);
  unitProxy_.setSourceModel(unitModel_.get());
  // Column -1 takes the sorting off, and the rows appear in the order of the model until a header
  // is clicked.
  unitTree_->sortByColumn(-1, Qt::AscendingOrder);
  globalModel_ = BuildGlobalsModel(shown);
  globalProxy_.setSourceModel(globalModel_.get());
  globalTree_->sortByColumn(-1, Qt::AscendingOrder);
  globalTree_->header()->setSectionResizeMode(kGlobalName, QHeaderView::Stretch);
  globalTree_->header()->setStretchLastSection(false);
  QStringList unused;
  for (std::string_view name : shown.Analysis.UnusedGlobals) unused.append(ToDisplay(name));
  Fill(unused_, unused);
  QStringList setApart;
  for (std::string_view name : shown.Analysis.SetApartGlobals) setApart.append(ToDisplay(name));
  Fill(setApart_, setApart);
  compiledTab_->Show(project_.get());
  // The listed users carry unit indices of the outcome shown before, so they may not stay beside a
  // new one.
  users_.clear();
  usersTitle_->setText(QStringLiteral("Select a global"));

  projectNote_->clear();
  if (runner_.Running()) {
    // Until the run has counted the units the bar stands empty and says so: a busy bar would
    // say nothing of how far the run has got, and one with a number would say it wrong.
    projectState_->setText(QStringLiteral("Analysing the project: finding its units..."));
    projectProgress_->setRange(0, 1);
    projectProgress_->setValue(0);
    projectProgress_->setFormat(QStringLiteral("finding the units"));
    projectProgress_->setVisible(true);
    projectCancel_->setVisible(true);
    projectCancel_->setEnabled(true);
    projectStart_->setVisible(false);
  } else if (project_) {
    ShowProjectIdle(ProjectSummaryText(*project_));
    // Has to follow ShowProjectIdle, which has just written "Analyse" on the button.
    projectStart_->setText(QStringLiteral("Analyse again"));
  } else if (!projectJob_) {
    ShowProjectIdle(QStringLiteral("Nothing to analyse: no project has been read yet."));
  } else {
    ShowProjectIdle(QStringLiteral(
        "The project is analysed when this tab is shown (every unit against the listing)."));
  }
  if (project_) {
    // A global that Open could not select yet is selected now, once; clearing the name keeps later
    // redraws from moving the selection back to it.
    if (!pendingGlobal_.empty()) {
      SelectGlobal(pendingGlobal_);
      pendingGlobal_.clear();
    }
    // The Calls tab adds the source's callers of the routine it shows.
    ShowNeighbours(callTree_->currentIndex());
  }
}

// Returns false without an outcome, and also when no global has the name; in the second case the
// title says so.
bool OverviewWindow::SelectGlobal(const std::string& name) {
  if (!project_) return false;
  // A row hidden by the filter has no index in the proxy, and mapFromSource would return an
  // invalid one. Clearing the box runs the filter at once, so the mapping below finds the row.
  projectSearch_->clear();
  for (int row = 0; row < globalModel_->rowCount(); ++row) {
    QStandardItem* item = globalModel_->item(row, kGlobalName);
    if (!EqualsIgnoringCaseLatin1(item->data(kRoutineRole).toByteArray().toStdString(), name))
      continue;
    const QModelIndex index = globalProxy_.mapFromSource(item->index());
    globalTree_->setCurrentIndex(index);
    globalTree_->scrollTo(index);
    // setCurrentIndex emits no change when the row is already the current one, so the users are
    // filled here explicitly. If the signal did fire, the same list is merely built twice.
    ShowUsers(index);
    return true;
  }
  users_.clear();
  usersTitle_->setText(QStringLiteral("%1 is not a global of the listing").arg(ToDisplay(name)));
  return false;
}

// Fills the list of routines that use the selected global. After a cancelled analysis the title
// gives no count, because units not reached could hold further users; otherwise three routines
// give "(3)".
void OverviewWindow::ShowUsers(const QModelIndex& proxyIndex) {
  const std::string name = RoutineOf(proxyIndex);
  if (!project_ || !proxyIndex.isValid()) {
    users_.clear();
    usersTitle_->setText(QStringLiteral("Select a global"));
    return;
  }
  const std::vector<RoutineRef>& refs = project_->Analysis.UsersOfGlobal(name);
  FillRoutines(users_, project_->Analysis, refs);
  const QStringList users = Column(users_);
  usersTitle_->setText(project_->Analysis.Cancelled
                           ? QStringLiteral("Users of %1: not known, the analysis was cancelled")
                                 .arg(ToDisplay(name))
                           : QStringLiteral("Users of %1 across the project (%2)")
                                 .arg(ToDisplay(name))
                                 .arg(users.size()));
}

// These read the list models and not the analysis, so they return what is on display.
QStringList OverviewWindow::GlobalUsersShown() const { return Column(users_); }
QStringList OverviewWindow::UnusedGlobalsShown() const { return Column(unused_); }
QStringList OverviewWindow::SetApartGlobalsShown() const { return Column(setApart_); }
QStringList OverviewWindow::SourceCallersShown() const { return Column(sourceCallers_); }

// Covers a window opened with the project or compiled tab already in front, where no change of tab
// would start the run. Qt marks the widget visible before it delivers this event, so the
// isVisible() test passes.
void OverviewWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  StartProjectIfShown();
}

// A closed window does not keep a run going. The job is kept and the cancel flag is not set here,
// so reopening on one of the two tabs starts the analysis from its beginning. The join comes
// before ShowProject, which then draws the idle state.
void OverviewWindow::closeEvent(QCloseEvent* event) {
  if (runner_.Running()) {
    runner_.StopAndJoin();
    ShowProject(nullptr);
  }
  QWidget::closeEvent(event);
}

void OverviewWindow::SetFacts(const QString& facts) {
  facts_->setText(facts);
  facts_->setVisible(!facts.isEmpty());
}

QString OverviewWindow::FactsShown() const { return facts_->text(); }

// data_ is replaced first, because the models, the texts and the neighbour lists below are all
// made from it.
void OverviewWindow::SetData(const OverviewData& figures) {
  data_ = figures;
  callModel_ = BuildCallTreeModel(data_);
  callProxy_.setSourceModel(callModel_.get());
  // Opens two levels, so the roots, their callees and the callees of those can be seen. The rows
  // must be in the proxy by now, as only existing rows can be opened.
  callTree_->expandToDepth(1);
  // The header has its sections only once the source model is set; a resize mode for a single
  // column cannot be given before that.
  callTree_->header()->setSectionResizeMode(kCallName, QHeaderView::Stretch);
  callTree_->header()->setStretchLastSection(false);
  callTree_->sortByColumn(-1, Qt::AscendingOrder);
  worstCase_->setText(WorstCaseText(data_));
  const bool warning = SummaryOf(data_).Warning;
  worstCase_->setStyleSheet(warning ? QStringLiteral("color: #802000; font-weight: bold")
                                    : QString());
  // The row selected before belonged to the old model, so the side lists return to "Select a
  // routine".
  ShowNeighbours(QModelIndex());

  memoryModel_ = BuildMemoryModel(data_);
  memoryProxy_.setSourceModel(memoryModel_.get());
  // Largest first, compared by the numbers in kSortRole.
  memoryTree_->sortByColumn(kMemorySize, Qt::DescendingOrder);
  memoryTree_->expandToDepth(0);
  memoryTree_->header()->setSectionResizeMode(kMemoryName, QHeaderView::Stretch);
  memoryTree_->header()->setStretchLastSection(false);
  memoryTree_->setColumnWidth(kMemoryShare, 140);
  memoryTotals_->setText(MemoryTotalsText(data_));
}

void OverviewWindow::ShowNeighbours(const QModelIndex& proxyIndex) {
  ShowNeighboursOf(RoutineOf(proxyIndex));
}

namespace {

// "Ramp (table)": a neighbour with where its call was seen.
QString NeighbourText(const CallGraph& graph, std::uint32_t neighbour, EdgeSeen seen) {
  return ToDisplay(graph.Routines[neighbour].Name) + QStringLiteral(" (") +
         QString::fromLatin1(seen == EdgeSeen::Both ? "table and code" : EdgeSeenName(seen)) +
         QStringLiteral(")");
}

// A placeholder in italics that cannot be selected, so it is not mistaken for a routine.
QStandardItem* NoneItem(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  item->setSelectable(false);
  QFont italic = item->font();
  italic.setItalic(true);
  item->setFont(italic);
  return item;
}

}  // namespace

// Works from a name and not from a row, so that Open can list the neighbours of a routine the tree
// does not show. All three lists are cleared before the early return, and an empty name leaves
// them empty.
void OverviewWindow::ShowNeighboursOf(const std::string& name) {
  callers_.clear();
  callees_.clear();
  sourceCallers_.clear();
  sourceCallersTitle_->setText(project_ ? QStringLiteral("Called in the source (project)")
                                        : QStringLiteral("Called in the source: known once the "
                                                         "project tab has analysed the project"));
  if (name.empty()) {
    neighboursTitle_->setText(QStringLiteral("Select a routine"));
    return;
  }
  const CallGraph& graph = data_.Graph;
  const std::optional<std::uint32_t> routine = graph.Find(name);
  // The graph's spelling is preferred to the one passed in, which may differ from it.
  neighboursTitle_->setText(ToDisplay(routine ? graph.Routines[*routine].Name : name));
  if (routine) {
    const CallGraphRoutine& r = graph.Routines[*routine];
    for (const std::uint32_t c : r.Callers) {
      // SeenOf takes the caller first and the callee second: here the neighbour calls the routine,
      // in the loop over the callees the routine calls the neighbour. An edge without an entry
      // counts as seen in the table.
      callers_.appendRow(new QStandardItem(
          NeighbourText(graph, c, graph.SeenOf(c, *routine).value_or(EdgeSeen::Table))));
    }
    for (const std::uint32_t c : r.Callees) {
      callees_.appendRow(new QStandardItem(
          NeighbourText(graph, c, graph.SeenOf(*routine, c).value_or(EdgeSeen::Table))));
    }
  }
  // An interrupt entry, a routine called only through a pointer, or one the graph lacks.
  if (callers_.rowCount() == 0) callers_.appendRow(NoneItem(QStringLiteral("no caller known")));
  if (project_) {
    // Asked even when the graph lacks the routine, since the source may still call it by that
    // name.
    FillRoutines(sourceCallers_, project_->Analysis,
                 project_->Analysis.CallersOf(routine ? graph.Routines[*routine].Name : name));
  }
}

// Emits RoutineChosen when the routine belongs to the unit shown, and otherwise writes a note
// naming the unit to open. Rows without a unit index, and indices beyond the analysis's units, are
// ignored.
void OverviewWindow::OpenProjectRoutine(const QModelIndex& index) {
  if (!project_ || !index.isValid()) return;
  const QVariant unitIndex = index.data(kUnitIndexRole);
  if (!unitIndex.isValid()) return;
  const std::size_t u = unitIndex.toULongLong();
  if (u >= project_->Analysis.Units.size()) return;
  const ProjectUnit& unit = project_->Analysis.Units[u].Unit;
  const std::string routine = RoutineOf(index);
  if (EqualsUpper(UnitBaseNameOf(unit.Path.empty() ? unit.File : unit.Path),
                  UnitBaseNameOf(project_->ShownUnit))) {
    // Removes a note left by an earlier double click, which would speak of another routine.
    projectNote_->clear();
    emit RoutineChosen(routine);
    return;
  }
  const QString where = unit.Path.empty() ? ToDisplay(unit.File) : ToDisplay(unit.Path);
  // The three texts are passed to one arg() call, which replaces the markers in a single pass; a
  // "%2" inside a name or path is therefore not taken for a marker.
  projectNote_->setText(QStringLiteral("%1 is a routine of %2, not of the unit shown (%3): open "
                                       "that unit to see it.")
                            .arg(ToDisplay(routine), where,
                                 ToDisplay(UnitBaseNameOf(project_->ShownUnit) + ".mpas")));
}

// For a routine without known callers the list holds the placeholder, so "no caller known" is
// returned as its one entry.
QStringList OverviewWindow::CallersShown() const { return Column(callers_); }
QStringList OverviewWindow::CalleesShown() const { return Column(callees_); }

bool OverviewWindow::SelectRoutine(const std::string& name) {
  // Brings back the rows a filter hides, as in SelectGlobal, and through the box's other
  // connection closes the tree to its first levels; scrollTo then opens the parents of the row
  // found.
  callSearch_->clear();
  QStandardItem* item = FindRoutine(callModel_->invisibleRootItem(), name);
  if (item == nullptr) return false;
  const QModelIndex index = callProxy_.mapFromSource(item->index());
  callTree_->setCurrentIndex(index);
  callTree_->scrollTo(index);
  ShowNeighbours(index);
  return true;
}

// Selects the variable of that name that belongs to the owner, or else the first of that name.
// With "i" in routines A and B, in that order, owner B passes over A's row and ends at B's; an
// owner that has no "i", or an empty one, leaves A's.
bool OverviewWindow::SelectVariable(const std::string& name, const std::string& owner) {
  memorySearch_->clear();
  QStandardItem* found = nullptr;
  QStandardItem* ownersOwn = nullptr;
  // Depth first through RAM (the first top row): modules, routines, variables.
  std::vector<QStandardItem*> pending{memoryModel_->item(0, kMemoryName)};
  while (!pending.empty() && ownersOwn == nullptr) {
    QStandardItem* item = pending.back();
    pending.pop_back();
    if (item == nullptr) continue;
    // Children are pushed last to first, so the stack gives them back in the order of the rows.
    for (int row = item->rowCount() - 1; row >= 0; --row) pending.push_back(item->child(row, 0));
    const QVariant variable = item->data(kVariableRole);
    if (!variable.isValid() ||
        !EqualsIgnoringCaseLatin1(variable.toByteArray().toStdString(), name))
      continue;
    if (found == nullptr) found = item;
    // The parent is used without a null check: a variable's row lies below the top row, so it has
    // one.
    const QStandardItem* routine = item->parent();
    if (!owner.empty() &&
        EqualsIgnoringCaseLatin1(routine->data(kRoutineRole).toByteArray().toStdString(), owner))
      ownersOwn = item;
  }
  if (ownersOwn != nullptr) found = ownersOwn;
  if (found == nullptr) return false;
  const QModelIndex index = memoryProxy_.mapFromSource(found->index());
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
    memoryTree_->expand(above);
  memoryTree_->setCurrentIndex(index);
  memoryTree_->scrollTo(index);
  return true;
}

// A negative tab leaves the present one in front. The name is a routine, a variable or a global
// depending on the tab; the owner matters for variables alone.
void OverviewWindow::Open(int tab, const std::string& name, const std::string& owner) {
  if (tab >= 0) tabs_->setCurrentIndex(tab);
  // A routine the tree does not show (no root reaches it) still has its neighbours listed.
  if (tab == kCallsTab && !name.empty() && !SelectRoutine(name)) ShowNeighboursOf(name);
  // A name the tree lacks (an eliminated local) is at least looked for.
  if (tab == kMemoryTab && !name.empty() && !SelectVariable(name, owner))
    memorySearch_->setText(ToDisplay(name));
  if (tab == kProjectTab && !name.empty()) {
    // A cancelled outcome may lack users, so it is treated like a missing one: the name waits in
    // pendingGlobal_, and dropping the outcome and the cancel flag lets StartProjectIfShown begin
    // anew. A run already in progress goes on and selects the global when it ends.
    if (project_ && !project_->Analysis.Cancelled) {
      SelectGlobal(name);
    } else {
      // Asked for by name: the run starts even after a cancel, and the global is selected
      // when it ends.
      pendingGlobal_ = name;
      projectCancelled_ = false;
      project_.reset();
    }
  }
  show();
  // Needed beside showEvent and the tab's signal: if the window is already visible with this tab
  // in front, neither of them fires.
  StartProjectIfShown();
  raise();
  activateWindow();
}

}  // namespace vantrel::ui
