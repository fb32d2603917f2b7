/*
 * Builds the item models and summary sentences of the overview from figures worked out beforehand.
 * The cells carry the text to show and, in item roles, the keys to sort by, the raw names behind
 * the shown ones, and marks such as the share or the deepest path. The call tree is built by
 * recursion from each root. The memory tree makes its module rows first, so that routines and
 * variables can be hung below them. Apart from the routine list, which refills a model it is
 * given, each builder returns a new model that the caller owns.
 */
#include "ui/overview_models.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStyle>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "support/display_text.h"
#include "support/errors.h"
#include "ui/ui_text.h"

namespace vantrel::ui {

namespace {

// Deeper than any real program's chain; a damaged table never recurses the builder deeper.
constexpr std::size_t kMaxTreeDepth = 255;
const QColor kDeepestPathBackground(255, 236, 200);

QStandardItem* TextItem(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  // A column narrower than a long name ends it in an ellipsis; the tooltip holds all of it.
  item->setToolTip(text);
  // The key is in lower case so that sorting ignores case, while the cell keeps the name's own
  // spelling.
  item->setData(text.toLower(), kSortRole);
  return item;
}

// The key is the number itself, so 9 sorts before 10, which as text would come after it. The shown
// text may differ from it or be empty, as in the memory tree's share column.
QStandardItem* NumberItem(std::uint64_t value, const QString& shown) {
  auto* item = new QStandardItem(shown);
  item->setEditable(false);
  item->setData(static_cast<qulonglong>(value), kSortRole);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QStandardItem* NumberItem(std::uint64_t value) {
  return NumberItem(value, QString::number(static_cast<qulonglong>(value)));
}

// Pads to at least four digits; longer values keep all of theirs. Upper-casing also changes the
// prefix, which the last step restores: 31 goes from "0x001f" through "0X001F" to "0x001F".
QString Hex(std::uint32_t value) {
  return QStringLiteral("0x%1")
      .arg(value, 4, 16, QLatin1Char('0'))
      .toUpper()
      .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

void MarkDeepest(const QList<QStandardItem*>& row) {
  for (QStandardItem* item : row) {
    item->setData(true, kOnDeepestPathRole);
    item->setBackground(kDeepestPathBackground);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
  }
}

// Lays the call graph out as a tree: a routine called from several places gets a row, with its own
// calls below, under each caller. The builder only refers to the graph, which must outlive it.
class CallTreeBuilder {
 public:
  explicit CallTreeBuilder(const CallGraph& graph) : graph_(graph) {}

  // The row of one call and, below it, the calls it makes. chain holds the routines from the
  // root down to this call; deepest the rest of the root's deepest path when this row is on it.
  QList<QStandardItem*> Row(std::uint32_t routine, std::vector<std::uint32_t>& chain,
                            const std::uint32_t* deepest, const std::uint32_t* deepestEnd) {
    const CallGraphRoutine& r = graph_.Routines[routine];
    // Where the call into this row was seen; a root is no call.
    const std::optional<EdgeSeen> seen =
        chain.empty() ? std::nullopt : graph_.SeenOf(chain.back(), routine);
    // The chain does not yet hold this routine, so its length is the depth: 0 for a root, 1 for a
    // routine the root calls.
    QList<QStandardItem*> row{TextItem(ToDisplay(r.Name)),
                              TextItem(r.Known ? ToDisplay(r.Module) : QString()),
                              NumberItem(chain.size()),
                              TextItem(seen ? QString::fromLatin1(EdgeSeenName(*seen)) : QString())};
    row[kCallName]->setData(QByteArray::fromStdString(r.Name), kRoutineRole);
    // The pointers are null for a row off the deepest path, and an empty path starts at its end,
    // so both are ruled out before the pointer is read.
    const bool onDeepest = deepest != nullptr && deepest != deepestEnd && *deepest == routine;
    if (onDeepest) MarkDeepest(row);
    bool closesCycle = false;
    for (const std::uint32_t c : chain) closesCycle = closesCycle || c == routine;
    // The row that closes a cycle is still shown, but without calls: A calling B calling A gives
    // three rows and stops. The depth limit ends a chain in the same way.
    if (closesCycle || chain.size() >= kMaxTreeDepth) return row;
    chain.push_back(routine);
    // Only the first call that goes on along the deepest path is marked.
    bool followed = false;
    for (const std::uint32_t callee : r.Callees) {
      const std::uint32_t* next = deepest + 1;
      // With the path main, A, B and main calling A, C and A again, the first A receives the rest
      // of the path and is marked; C and the second A receive null, so nothing below them is
      // marked either.
      const bool follow = onDeepest && !followed && next != deepestEnd && *next == callee;
      followed = followed || follow;
      // The calls hang below the name cell because a tree view shows only the children of a row's
      // first column.
      row[kCallName]->appendRow(
          Row(callee, chain, follow ? next : nullptr, follow ? deepestEnd : nullptr));
    }
    // Undoes the push above, so that the caller's next callee sees the same chain; without it,
    // depths would grow and siblings would look like cycles.
    chain.pop_back();
    return row;
  }

 private:
  const CallGraph& graph_;
};

}  // namespace

std::unique_ptr<QStandardItemModel> BuildCallTreeModel(const OverviewData& data) {
  auto model = std::make_unique<QStandardItemModel>();
  model->setHorizontalHeaderLabels(
      {QStringLiteral("Routine"), QStringLiteral("Module"), QStringLiteral("Depth"),
       QStringLiteral("Call seen in")});
  // The graph cannot be relied on when the caller table was unreadable, so the model has its
  // headings and no rows.
  if (data.CallsError) return model;
  CallTreeBuilder builder(data.Graph);
  for (const CallRoot& root : data.Graph.Roots) {
    // Each root starts with an empty chain, so depths and the cycle test are counted per root.
    std::vector<std::uint32_t> chain;
    // Row is handed bare pointers into this vector, so it has to live until the whole tree of the
    // root is built.
    const std::vector<std::uint32_t> path = root.DeepestPath.ToVector();
    QList<QStandardItem*> row =
        builder.Row(root.Routine, chain, path.data(), path.data() + path.size());
    model->appendRow(row);
  }
  return model;
}

// Makes four top rows: data RAM, registers, constants and ROM. Sizes in the rows are sums of
// bytes, while the share of a top row is held against the device's capacity where that is known.
std::unique_ptr<QStandardItemModel> BuildMemoryModel(const OverviewData& data) {
  auto model = std::make_unique<QStandardItemModel>();
  model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Kind"),
                                    QStringLiteral("Size (B)"), QStringLiteral("Address"),
                                    QStringLiteral("Share")});
  const auto shareOf = [](std::uint64_t part, std::uint64_t whole) {
    // An empty whole gives a share of 0 instead of a division by zero.
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
  };
  const auto row = [&](const QString& name, const QString& kind, std::uint64_t size,
                       const QString& address, std::uint64_t whole) {
    // The share cell shows no text: it carries the fraction in kShareRole and the size as its sort
    // key. A size of 96 in a whole of 384 stores 0.25.
    QList<QStandardItem*> items{TextItem(name), TextItem(kind), NumberItem(size), TextItem(address),
                                NumberItem(size, QString())};
    items[kMemoryShare]->setData(shareOf(size, whole), kShareRole);
    return items;
  };
  // A kind's row sums its rows; its share is of the device's capacity where the table knows
  // it (held against the distinct bytes: what the device holds).
  const auto kindRow = [&](const QString& name, std::uint64_t size, std::uint64_t held,
                           std::optional<std::uint64_t> capacity) {
    // The size is first passed as its own whole, so a kind without a known capacity has a share of
    // 1, or 0 when it is empty. With a capacity of 1536 and 384 bytes held, the share becomes
    // 0.25.
    QList<QStandardItem*> items = row(name, QStringLiteral("memory"), size, QString(), size);
    if (capacity) items[kMemoryShare]->setData(shareOf(held, *capacity), kShareRole);
    return items;
  };

  // Data RAM: module > routine > variable; a module's globals sit directly below it, the
  // compiler's work cells in a group of their own.
  const RamSummary& ram = data.Ram;
  const std::uint64_t dataBytes = ram.Data.Bytes;
  QList<QStandardItem*> ramRow =
      kindRow(QStringLiteral("data RAM"), dataBytes, ram.Data.DistinctBytes, ram.Capacity);
  std::map<std::string, QStandardItem*> modules;
  std::map<std::string, std::uint64_t> moduleBytes;
  std::vector<std::string> moduleOrder;
  // Notes a module's place the first time it is named and hands the name back for use as a key.
  // The null pointer only marks it as known; the row is made once the totals are complete.
  const auto moduleItem = [&](const std::string& module) {
    if (modules.count(module) == 0) {
      moduleOrder.push_back(module);
      modules[module] = nullptr;
    }
    return module;
  };
  // A module's total is its own figure plus those of its routines: 40, with routines of 10 and 6,
  // gives 56. Modules of this list come first, then those named only by a routine.
  for (const ModuleRam& m : ram.ByModule) moduleBytes[moduleItem(m.Module)] += m.Bytes;
  for (const RoutineRam& r : ram.ByRoutine) moduleBytes[moduleItem(r.Module)] += r.Bytes;
  for (const std::string& module : moduleOrder) {
    QList<QStandardItem*> m =
        row(ToDisplay(module), QStringLiteral("module"), moduleBytes[module], QString(), dataBytes);
    // The pointer stays valid after the row is appended, as the parent takes over the item itself;
    // routines and globals find their module through it.
    modules[module] = m[kMemoryName];
    ramRow[kMemoryName]->appendRow(m);
  }
  for (const RoutineRam& r : ram.ByRoutine) {
    QList<QStandardItem*> routine =
        row(ToDisplay(r.Routine), QStringLiteral("routine"), r.Bytes, QString(), dataBytes);
    routine[kMemoryName]->setData(QByteArray::fromStdString(r.Routine), kRoutineRole);
    for (const RamVariable& v : r.Variables) {
      QList<QStandardItem*> variable =
          row(ToDisplay(v.Name), v.Parameter ? QStringLiteral("parameter") : QStringLiteral("local"),
              v.Size, Hex(v.Address), dataBytes);
      variable[kMemoryName]->setData(QByteArray::fromStdString(v.Name), kVariableRole);
      routine[kMemoryName]->appendRow(variable);
    }
    QStandardItem* parent = modules[r.Module];
    (parent != nullptr ? parent : ramRow[kMemoryName])->appendRow(routine);
  }
  for (const GlobalRam& g : ram.Globals) {
    // A module that was not noted above yields a null pointer here, and its global then goes
    // directly below data RAM instead of being lost.
    QStandardItem* parent = modules[g.Module];
    QList<QStandardItem*> global =
        row(ToDisplay(g.Name), QStringLiteral("global"), g.Size, Hex(g.Address), dataBytes);
    global[kMemoryName]->setData(QByteArray::fromStdString(g.Name), kVariableRole);
    (parent != nullptr ? parent : ramRow[kMemoryName])->appendRow(global);
  }
  // Rows of no module or routine of the user's: each listed under its group.
  const auto group = [&](QStandardItem* parent, const QString& name, const QString& kind,
                         const RamKindTotal& total, const std::vector<GlobalRam>& rows,
                         std::uint64_t whole) {
    // The group's share is of the whole passed in, but its rows' shares are of the group: a cell
    // of 2 bytes in a group of 8 has 0.25, however large the data RAM is.
    QList<QStandardItem*> head = row(name, QStringLiteral("group"), total.Bytes, QString(), whole);
    for (const GlobalRam& g : rows) {
      head[kMemoryName]->appendRow(
          row(ToDisplay(g.Name), kind, g.Size, Hex(g.Address), total.Bytes));
    }
    parent->appendRow(head);
  };
  if (!ram.CompilerCells.empty()) {
    group(ramRow[kMemoryName], QStringLiteral("compiler work cells"), QStringLiteral("work cell"),
          ram.WorkCells, ram.CompilerCells, dataBytes);
  }
  model->appendRow(ramRow);
  // Registers and constants: a row of their own each, their variables under it.
  const auto kindWithRows = [&](const QString& name, const QString& kind,
                                const RamKindTotal& total, const std::vector<GlobalRam>& rows) {
    // The 0 for held bytes is never used, because no capacity is given. Unlike the work cells'
    // group, this row appears even when it has no variables.
    QList<QStandardItem*> head = kindRow(name, total.Bytes, 0, std::nullopt);
    for (const GlobalRam& g : rows) {
      head[kMemoryName]->appendRow(
          row(ToDisplay(g.Name), kind, g.Size, Hex(g.Address), total.Bytes));
    }
    model->appendRow(head);
  };
  kindWithRows(QStringLiteral("registers"), QStringLiteral("register"), ram.Registers,
               ram.RegisterVariables);
  kindWithRows(QStringLiteral("constants"), QStringLiteral("constant"), ram.Constants,
               ram.ConstantVariables);

  // ROM: module > routine, in bytes where the device's unit is known.
  const RomSummary& rom = data.Rom;
  // Where no byte figure can be given, the count of units stands in for it. Sizes, totals and the
  // capacity all pass through here, so one tree never mixes units and bytes.
  const auto bytesOf = [&](std::uint64_t units) { return RomBytes(units, rom.Unit).value_or(units); };
  // Each routine's words in whole bytes, summed upwards, so that each level adds up.
  std::uint64_t romBytes = 0;
  for (const RomRoutine& r : rom.Routines) romBytes += bytesOf(r.Size);
  std::map<std::string, std::uint64_t> romModuleBytes;
  for (const RomRoutine& r : rom.Routines) romModuleBytes[r.Module] += bytesOf(r.Size);
  // ROM has no separate count of distinct bytes here, so the same sum serves as size and as what
  // is held against the capacity.
  QList<QStandardItem*> romRow =
      kindRow(QStringLiteral("ROM"), romBytes, romBytes,
              rom.Capacity ? std::optional(bytesOf(*rom.Capacity)) : std::nullopt);
  std::map<std::string, QStandardItem*> romModules;
  for (const ModuleRom& m : rom.ByModule) {
    QList<QStandardItem*> items =
        row(ToDisplay(m.Module), QStringLiteral("module"), romModuleBytes[m.Module], QString(),
            romBytes);
    romModules[m.Module] = items[kMemoryName];
    romRow[kMemoryName]->appendRow(items);
  }
  for (const RomRoutine& r : rom.Routines) {
    QList<QStandardItem*> items = row(ToDisplay(r.Name), QStringLiteral("routine"),
                                      bytesOf(r.Size), Hex(r.Address), romBytes);
    items[kMemoryName]->setData(QByteArray::fromStdString(r.Name), kRoutineRole);
    // Looked up with find, so that an unlisted module adds no empty entry; its routine goes
    // directly below the ROM row.
    const auto module = romModules.find(r.Module);
    (module != romModules.end() ? module->second : romRow[kMemoryName])->appendRow(items);
  }
  model->appendRow(romRow);
  return model;
}

QString WorstCaseText(const OverviewData& data) {
  if (!data.Loaded) return QStringLiteral("Nothing loaded yet.");
  if (data.CallsError)
    return QStringLiteral("The caller table could not be read: ") + ToDisplay(*data.CallsError);
  return QString::fromStdString(SummaryOf(data).Text).section(QStringLiteral(" \u00b7 "), 2);
}

QString MemoryTotalsText(const OverviewData& data) {
  const RamSummary& ram = data.Ram;
  std::string text = DataRamText(ram) + " (" + WithThousands(ram.Data.Bytes) +
                     " B summed in variables)  \u00b7  registers " +
                     WithThousands(ram.Registers.DistinctBytes) + " B  \u00b7  constants " +
                     WithThousands(ram.Constants.DistinctBytes) + " B  \u00b7  " +
                     RomText(data.Rom);
  if (!data.Device.Listed && !data.Device.Name.empty()) {
    std::string missing;
    for (const std::string& key : data.Device.NotInTable) {
      // This text is about memory, so a missing stack entry is not named; when it is the only
      // thing missing, no sentence is added. Missing keys Stack, A and B read "for A, B".
      if (key == "Stack") continue;
      missing += (missing.empty() ? "" : ", ") + key;
    }
    if (!missing.empty()) {
      text += "\n" + ToDisplayUtf8(data.Device.Name) + " is not in the device table for " +
              missing + ".";
    }
  }
  text += "\nRAM figures are distinct bytes: ";
  // The line above already ends with "distinct bytes: ", so those 16 characters are cut from the
  // shared explanation. The cut goes by length alone, so kDistinctExplained has to begin with
  // exactly that text.
  text += std::string_view(kDistinctExplained).substr(std::string_view("distinct bytes: ").size());
  text += ".";
  return QString::fromStdString(text);
}

namespace {

const QColor kFailureText(160, 30, 0);
const QColor kFailureBackground(255, 228, 220);

// A failed unit stands out wherever the table is scrolled or sorted: its row tinted, its name
// marked with the warning icon and its state in bold.
void MarkFailure(const QList<QStandardItem*>& row) {
  for (QStandardItem* item : row) {
    item->setBackground(kFailureBackground);
    item->setForeground(kFailureText);
    item->setData(true, kFailedRole);
  }
  // The icon comes from the application's style, so a QApplication must exist before a failed unit
  // is put in a row.
  row[kUnitFile]->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
  QFont bold = row[kUnitState]->font();
  bold.setBold(true);
  row[kUnitState]->setFont(bold);
}

// The order decides: an error hides any other state, and a change since the build is told only of
// an analysed unit. After a cancelled run, only units that were due for analysis read as
// cancelled; the others were never going to be analysed.
QString UnitState(const ProjectAnalysis& analysis, const UnitAnalysis& unit) {
  if (!unit.Unit.Error.empty()) return ToDisplay(ErrorBoxText(unit.Unit.Error));
  if (unit.Analysed && unit.ChangedSinceBuild) {
    return QStringLiteral("analysed; changed since the build: %1 of %2 compiled lines differ, "
                          "from line %3")
        .arg(unit.ChangedSinceBuild->Lines)
        .arg(unit.ChangedSinceBuild->Compared)
        .arg(unit.ChangedSinceBuild->FirstLine);
  }
  if (unit.Analysed) return QStringLiteral("analysed");
  if (unit.Unit.ToAnalyse && analysis.Cancelled) return QStringLiteral("cancelled before its turn");
  return QStringLiteral("not analysed");
}

}  // namespace

std::unique_ptr<QStandardItemModel> BuildUnitsModel(const ProjectOutcome& project) {
  auto model = std::make_unique<QStandardItemModel>(0, kUnitColumns);
  model->setHorizontalHeaderLabels({QStringLiteral("Unit file"), QStringLiteral("Found in"),
                                    QStringLiteral("Kind"), QStringLiteral("Routines"),
                                    QStringLiteral("State"), QStringLiteral("Note"),
                                    QStringLiteral("Path")});
  const ProjectAnalysis& analysis = project.Analysis;
  for (const UnitAnalysis& unit : analysis.Units) {
    // The row starts as null pointers and is filled by column number, so a column added to the
    // enum needs its item set here before the tooltip loop reads it.
    QList<QStandardItem*> row(kUnitColumns);
    row[kUnitFile] = TextItem(ToDisplay(unit.Unit.File));
    // In this model kRoutineRole holds the unit's file name, not a routine's.
    row[kUnitFile]->setData(QByteArray::fromStdString(unit.Unit.File), kRoutineRole);
    row[kUnitFoundBy] =
        TextItem(unit.Unit.FoundBy == UnitFoundBy::Files    ? QStringLiteral("[FILES]")
                 : unit.Unit.FoundBy == UnitFoundBy::Module ? QStringLiteral("module list")
                                                            : QStringLiteral("uses clause"));
    row[kUnitKind] = TextItem(QString::fromLatin1(KindName(unit.Unit.Kind)));
    // A blank cell means the unit was not analysed, which keeps it apart from an analysed unit
    // with 0 routines.
    row[kUnitRoutines] = unit.Analysed ? NumberItem(unit.Routines.size()) : TextItem(QString());
    row[kUnitState] = TextItem(UnitState(analysis, unit));
    row[kUnitNote] = TextItem(ToDisplay(unit.Unit.Note));
    row[kUnitPath] = TextItem(ToDisplay(unit.Unit.Path));
    // The columns are narrower than a path or a failure: the whole text is the tooltip.
    for (QStandardItem* item : row) item->setToolTip(item->text());
    // A unit that was analysed without error is still marked when its source no longer matches the
    // build, as its figures then describe other lines than those compiled.
    if (!unit.Unit.Error.empty() || unit.ChangedSinceBuild) MarkFailure(row);
    model->appendRow(row);
  }
  return model;
}

std::unique_ptr<QStandardItemModel> BuildGlobalsModel(const ProjectOutcome& project) {
  auto model = std::make_unique<QStandardItemModel>(0, kGlobalColumns);
  model->setHorizontalHeaderLabels({QStringLiteral("Global"), QStringLiteral("Used by")});
  const ProjectAnalysis& analysis = project.Analysis;
  for (std::size_t i = 0; i < project.GlobalNames.size(); ++i) {
    const std::string& name = project.GlobalNames[i];
    // A cancelled run has no cross-references: its counts would all read as unused.
    const std::size_t users =
        analysis.GlobalUsers.empty()
            ? 0
            : analysis.GlobalUsers.at(analysis.GlobalClasses.ClassOfEntry(i)).size();
    QList<QStandardItem*> row(kGlobalColumns);
    row[kGlobalName] = TextItem(ToDisplay(name));
    row[kGlobalName]->setData(QByteArray::fromStdString(name), kRoutineRole);
    row[kGlobalUsers] = analysis.GlobalUsers.empty() ? TextItem(QString()) : NumberItem(users);
    model->appendRow(row);
  }
  return model;
}

void FillRoutines(QStandardItemModel& model, const ProjectAnalysis& analysis,
                  const std::vector<RoutineRef>& refs) {
  // Clearing drops the headings and columns along with the old rows, so the refilled model has
  // just the one column of names.
  model.clear();
  for (const RoutineRef& ref : refs) {
    auto* item = new QStandardItem(ToDisplay(analysis.QualifiedName(ref)));
    item->setEditable(false);
    // This is a position in the analysis's unit list, so a row can be traced back only in the
    // analysis it was filled from, not in that of a later run.
    item->setData(static_cast<qulonglong>(ref.Unit), kUnitIndexRole);
    item->setData(
        QByteArray::fromStdString(analysis.Units.at(ref.Unit).Routines.at(ref.Routine).Name),
        kRoutineRole);
    model.appendRow(item);
  }
}

QString ProjectSummaryText(const ProjectOutcome& project) {
  if (project.Error) {
    return QStringLiteral("The project could not be analysed: ") +
           ToDisplay(ErrorBoxText(*project.Error));
  }
  const ProjectAnalysis& analysis = project.Analysis;
  std::size_t analysed = 0;
  std::size_t failed = 0;
  std::size_t toAnalyse = 0;
  std::size_t routines = 0;
  for (const UnitAnalysis& unit : analysis.Units) {
    if (unit.Unit.ToAnalyse) ++toAnalyse;
    if (unit.Analysed) {
      ++analysed;
      routines += unit.Routines.size();
    }
    // Failures are counted apart from analysed units. Units that were neither analysed nor failed
    // are in the total only, so the two counts need not add up to the units found.
    if (!unit.Unit.Error.empty()) ++failed;
  }
  if (analysis.Cancelled) {
    // Progress is measured against the units due for analysis, not all those found: 3 of 12 due
    // units reads "3 of 12" even if 20 were found.
    return QStringLiteral(
               "Cancelled: %1 of %2 units analysed; the users of the globals are not "
               "known. Analyse again to finish.")
        .arg(analysed)
        .arg(toAnalyse);
  }
  return QStringLiteral(
             "%1 units found, %2 analysed (%3 routines), %4 with a failure; %5 of %6 "
             "globals used by no routine of the project.")
      .arg(analysis.Units.size())
      .arg(analysed)
      .arg(routines)
      .arg(failed)
      .arg(analysis.UnusedGlobals.Count())
      .arg(project.GlobalNames.size());
}

}  // namespace vantrel::ui
