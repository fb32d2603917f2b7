/*
 * Turns a finished project analysis into the table and the summary sentence of the Compiled tab.
 * The row builder and the summary each work out the compiled section afresh from the same
 * analysis, so that rows and counts describe one run. The tab owns the current model and keeps a
 * sorting and filtering proxy between it and the tree. A new run replaces the model whole while
 * the proxy stays, and with it the search text and its connection.
 */
#include "ui/overview_compiled.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "content/compiled_section.h"
#include "source/unit_routines.h"
#include "support/errors.h"
#include "ui/overview_models.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

QString Joined(const std::vector<std::string>& names) {
  QStringList shown;
  for (const std::string& name : names) shown.append(ToDisplay(name));
  return shown.join(QStringLiteral(", "));
}

// "calls A, B; globals C".
QString Described(const NameDifference& difference) {
  // A side without names is left out, so a difference in calls alone reads "calls A, B", and one
  // with neither gives an empty cell.
  QStringList parts;
  if (!difference.Calls.empty()) parts.append(QStringLiteral("calls ") + Joined(difference.Calls));
  if (!difference.Globals.empty()) {
    parts.append(QStringLiteral("globals ") + Joined(difference.Globals));
  }
  return parts.join(QStringLiteral("; "));
}

QString Span(const std::optional<std::uint64_t>& first, const std::optional<std::uint64_t>& last) {
  if (!first && !last) return QString();
  const auto shown = [](const std::optional<std::uint64_t>& line) {
    return line ? QString::number(*line) : QStringLiteral("?");
  };
  return shown(first) + QStringLiteral("-") + shown(last);
}

// The tab's proxy sorts by kSortRole, not by the shown text, so a cell made without that role
// would have no sort key.
QStandardItem* Cell(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  item->setData(text, kSortRole);
  return item;
}

}  // namespace

std::unique_ptr<QStandardItemModel> BuildCompiledModel(const ProjectOutcome& project) {
  auto model = std::make_unique<QStandardItemModel>();
  model->setHorizontalHeaderLabels({QStringLiteral("Routine"), QStringLiteral("Compiled only"),
                                    QStringLiteral("Source only"), QStringLiteral("Code lines"),
                                    QStringLiteral("Source lines")});
  // The report's own cross-check of the project: one row per routine that differs.
  const CompiledSection section = CompiledSectionOfProject(project.Analysis);
  for (const CompiledRow& compiled : section.routines) {
    if (!compiled.differs) continue;
    const CompiledCheck& check = compiled.check;
    const std::string name = check.Unit + "." + check.Routine;
    QList<QStandardItem*> row;
    row.append(Cell(ToDisplay(name)));
    // The role holds the bare routine name as raw bytes, while the cell shows it with its unit in
    // front.
    row.front()->setData(QByteArray::fromStdString(check.Routine), kRoutineRole);
    // Without a block there are no names or marker lines to compare. Both branches append exactly
    // three cells, which keeps the source lines in the fifth column.
    if (!compiled.block) {
      row.append(Cell(QStringLiteral("no compiled code")));
      row.append(Cell(QString()));
      row.append(Cell(QString()));
    } else {
      row.append(Cell(Described(check.CompiledOnly)));
      row.append(Cell(Described(check.SourceOnly)));
      row.append(Cell(Span(compiled.codeFirst, compiled.codeLast)));
    }
    row.append(Cell(Span(check.SourceFirstLine, check.SourceLastLine)));
    model->appendRow(row);
  }
  return model;
}

QString CompiledSummaryText(const ProjectOutcome* project) {
  if (project == nullptr) {
    return QStringLiteral(
        "The compiled code is held against the source once the project is analysed.");
  }
  // Told before the analysis is looked at: AnalyseModelProject leaves Analysis at its defaults
  // when it reports an error.
  if (project->Error) {
    return QStringLiteral("The project could not be analysed: ") +
           ToDisplay(ErrorBoxText(*project->Error));
  }
  const ProjectAnalysis& analysis = project->Analysis;
  if (analysis.Cancelled) {
    return QStringLiteral("Cancelled: the compiled code was not held against the source.");
  }
  const CompiledSection section = CompiledSectionOfProject(analysis);
  // The second figure counts the section's routines that agree as well, though the table leaves
  // those out.
  return QStringLiteral(
             "%1 of %2 routines differ from their compiled code (%3 blocks in the listing's "
             "code part). \"Compiled only\": what the source analysis missed.")
      .arg(section.differing)
      .arg(section.routines.size())
      .arg(section.blocks);
}

CompiledTab::CompiledTab(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  summary_ = Named(new QLabel(this), "CompiledSummary");
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  layout->addWidget(summary_);
  search_ = Named(new QLineEdit(this), "CompiledSearch");
  search_->setPlaceholderText(QStringLiteral("Search routines"));
  search_->setClearButtonEnabled(true);
  proxy_.setSortRole(kSortRole);
  proxy_.setFilterCaseSensitivity(Qt::CaseInsensitive);
  // Column -1 makes the filter look at all columns, so a search also finds a routine by the name
  // of a call or global in its row.
  proxy_.setFilterKeyColumn(-1);
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& text) { proxy_.setFilterFixedString(text); });
  layout->addWidget(search_);
  tree_ = Named(new QTreeView(this), "CompiledTable");
  tree_->setModel(&proxy_);
  tree_->setRootIsDecorated(false);
  tree_->setSortingEnabled(true);
  tree_->setUniformRowHeights(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setAlternatingRowColors(true);
  layout->addWidget(tree_, 1);
  // Comes last because Show uses the label and the tree; it also gives model_ an object, which
  // Model() dereferences.
  Show(nullptr);
}

void CompiledTab::Show(const ProjectOutcome* project) {
  // The assignment deletes the previous model while the proxy still has it as source; Qt's proxy
  // lets go of a destroyed source, and the next line gives it the new one.
  model_ = project != nullptr ? BuildCompiledModel(*project) : BuildCompiledModel(ProjectOutcome{});
  proxy_.setSourceModel(model_.get());
  // Column -1 drops a sort the user clicked and returns the rows to the project's order.
  tree_->sortByColumn(-1, Qt::AscendingOrder);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  summary_->setText(CompiledSummaryText(project));
}

}  // namespace vantrel::ui
