#include "ui/overview_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "support/string_list.h"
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

void SetUpProxy(QSortFilterProxyModel& proxy) {
  proxy.setSortRole(kSortRole);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.setRecursiveFilteringEnabled(true);
  proxy.setFilterKeyColumn(0);
}

QTreeView* NewTree(QSortFilterProxyModel& proxy, const char* name, QWidget* parent) {
  auto* tree = Named(new QTreeView(parent), name);
  tree->setModel(&proxy);
  tree->setSortingEnabled(true);
  tree->setUniformRowHeights(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setAlternatingRowColors(true);
  return tree;
}

QLineEdit* NewSearch(QSortFilterProxyModel& proxy, const char* name, QWidget* parent) {
  auto* search = Named(new QLineEdit(parent), name);
  search->setPlaceholderText(QStringLiteral("Search names"));
  search->setClearButtonEnabled(true);
  QObject::connect(search, &QLineEdit::textChanged, &proxy,
                   [&proxy](const QString& text) { proxy.setFilterFixedString(text); });
  return search;
}

QStringList Column(const QStandardItemModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) names.append(model.item(row)->text());
  return names;
}

std::string RoutineOf(const QModelIndex& index) {
  return index.siblingAtColumn(0).data(kRoutineRole).toByteArray().toStdString();
}

// The first row, depth first, whose routine has the name (ignoring case, as the compiler's
// names compare).
QStandardItem* FindRoutine(QStandardItem* parent, const std::string& name) {
  for (int row = 0; row < parent->rowCount(); ++row) {
    QStandardItem* child = parent->child(row, 0);
    if (EqualsIgnoringCaseLatin1(child->data(kRoutineRole).toByteArray().toStdString(), name))
      return child;
    if (QStandardItem* below = FindRoutine(child, name)) return below;
  }
  return nullptr;
}

}  // namespace

bool OverviewProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (!left.parent().isValid() && !right.parent().isValid())
    return (left.row() < right.row()) == (sortOrder() == Qt::AscendingOrder);
  return QSortFilterProxyModel::lessThan(left, right);
}

OverviewWindow::OverviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Overview"));
  // Closing the main window ends the program, the overview open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Vantrel overview"));
  resize(760, 520);
  SetUpProxy(callProxy_);
  SetUpProxy(memoryProxy_);
  auto* layout = new QVBoxLayout(this);
  tabs_ = Named(new QTabWidget(this), "OverviewTabs");
  tabs_->addTab(CreateCallsTab(), QStringLiteral("Calls"));
  tabs_->addTab(CreateMemoryTab(), QStringLiteral("Memory"));
  tabs_->addTab(CreateProjectTab(), QStringLiteral("Project"));
  layout->addWidget(tabs_);
  SetData(OverviewData());
}

OverviewWindow::~OverviewWindow() = default;

QWidget* OverviewWindow::CreateCallsTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  worstCase_ = Named(new QLabel(page), "WorstCase");
  worstCase_->setTextFormat(Qt::PlainText);
  worstCase_->setWordWrap(true);
  layout->addWidget(worstCase_);
  callSearch_ = NewSearch(callProxy_, "CallSearch", page);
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
  for (auto [model, caption, name] : {std::tuple{&callers_, "Called by (caller table)", "Callers"},
                                      std::tuple{&callees_, "Calls", "Callees"}}) {
    sideLayout->addWidget(new QLabel(QString::fromLatin1(caption), side));
    auto* list = Named(new QListView(side), name);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sideLayout->addWidget(list);
  }
  split->addWidget(side);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  connect(callTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ShowNeighbours(current); });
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
  memoryTree_->setItemDelegateForColumn(kMemoryShare, new ShareBarDelegate(memoryTree_));
  layout->addWidget(memoryTree_, 1);
  return page;
}

QWidget* OverviewWindow::CreateProjectTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* note = Named(new QLabel(page), "ProjectNote");
  note->setWordWrap(true);
  note->setText(
      QStringLiteral("The analysis of the whole project (every unit, the users of a global "
                     "across units, unused globals) is not part of this build yet."));
  layout->addWidget(note);
  layout->addStretch(1);
  return page;
}

void OverviewWindow::SetData(const OverviewData& figures) {
  data_ = figures;
  callModel_ = BuildCallTreeModel(data_);
  callProxy_.setSourceModel(callModel_.get());
  callTree_->expandToDepth(1);
  callTree_->header()->setSectionResizeMode(kCallName, QHeaderView::Stretch);
  callTree_->header()->setStretchLastSection(false);
  callTree_->sortByColumn(-1, Qt::AscendingOrder);
  worstCase_->setText(WorstCaseText(data_));
  const bool warning = SummaryOf(data_).Warning;
  worstCase_->setStyleSheet(warning ? QStringLiteral("color: #802000; font-weight: bold")
                                    : QString());
  callers_.clear();
  callees_.clear();
  neighboursTitle_->setText(QStringLiteral("Select a routine"));

  memoryModel_ = BuildMemoryModel(data_);
  memoryProxy_.setSourceModel(memoryModel_.get());
  memoryTree_->sortByColumn(kMemorySize, Qt::DescendingOrder);
  memoryTree_->expandToDepth(0);
  memoryTree_->header()->setSectionResizeMode(kMemoryName, QHeaderView::Stretch);
  memoryTree_->header()->setStretchLastSection(false);
  memoryTree_->setColumnWidth(kMemoryShare, 140);
  memoryTotals_->setText(MemoryTotalsText(data_));
}

void OverviewWindow::ShowNeighbours(const QModelIndex& proxyIndex) {
  callers_.clear();
  callees_.clear();
  const std::string name = RoutineOf(proxyIndex);
  const std::optional<std::uint32_t> routine = data_.Graph.Find(name);
  if (!routine) {
    neighboursTitle_->setText(QStringLiteral("Select a routine"));
    return;
  }
  const CallGraphRoutine& r = data_.Graph.Routines[*routine];
  neighboursTitle_->setText(ToDisplay(r.Name));
  for (const std::uint32_t c : r.Callers)
    callers_.appendRow(new QStandardItem(ToDisplay(data_.Graph.Routines[c].Name)));
  for (const std::uint32_t c : r.Callees)
    callees_.appendRow(new QStandardItem(ToDisplay(data_.Graph.Routines[c].Name)));
}

QStringList OverviewWindow::CallersShown() const { return Column(callers_); }
QStringList OverviewWindow::CalleesShown() const { return Column(callees_); }

bool OverviewWindow::SelectRoutine(const std::string& name) {
  callSearch_->clear();
  QStandardItem* item = FindRoutine(callModel_->invisibleRootItem(), name);
  if (item == nullptr) return false;
  const QModelIndex index = callProxy_.mapFromSource(item->index());
  callTree_->setCurrentIndex(index);
  callTree_->scrollTo(index);
  ShowNeighbours(index);
  return true;
}

void OverviewWindow::Open(int tab, const std::string& name) {
  if (tab >= 0) tabs_->setCurrentIndex(tab);
  if (tab == kCallsTab && !name.empty()) SelectRoutine(name);
  if (tab == kMemoryTab && !name.empty()) memorySearch_->setText(ToDisplay(name));
  show();
  raise();
  activateWindow();
}

}  // namespace vantrel::ui
