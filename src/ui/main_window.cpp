#include "ui/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "project/command_line.h"
#include "project/device_stack.h"
#include "project/reload.h"
#include "source/routine_analysis.h"
#include "support/errors.h"
#include "support/folders.h"
#include "ui/fonts.h"
#include "ui/ui_text.h"
#include "ui/wait_cursor.h"
#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

constexpr const char* kCopyCaption = "Copy to Clipboard";
constexpr const char* kFileCaptionSeparator = "   File: ";

std::string WithoutExtension(std::string name) {
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The global usage search's pump: each routine's result reaches ListBox6 at once, then the
// window gets its events.
class ListFillingPump final : public EventPump {
 public:
  ListFillingPump(const StringList& found, TListBox& listBox) : found_(found), listBox_(listBox) {}

  void ProcessEvents() override {
    CopyNewEntries();
    events_.ProcessNow();
  }

  void CopyNewEntries() {
    for (; copied_ < found_.Count(); ++copied_) listBox_.AddEntry(found_[copied_]);
  }

 private:
  const StringList& found_;
  TListBox& listBox_;
  QtEventPump events_;
  std::size_t copied_ = 0;
};

}  // namespace

// What a pane shows and who fills it.
enum class PaneContent {
  kUnitRoutines,         // filled by the reload
  kRoutineResult,        // filled by ListBox1Click from the routine's analysis
  kRoutinesUsingGlobal,  // emptied by ListBox1Click, filled by ListBox4Click's search
};

// What a pane's entries name, for the context menu's entries that look a name up.
enum class EntryKind { kRoutine, kGlobal, kOther };

// The name a copy button's title quotes.
enum class TitleName { kUnit, kSelectedRoutine, kSelectedGlobal };

struct TForm1::PaneDesign {
  Pane TForm1::*pane;
  const char* listName;
  QRect listRect;
  bool cream;
  bool multiSelect;
  void (TForm1::*click)();  // none for a list whose selection means nothing
  const char* labelName;
  const char* caption;
  QRect labelRect;
  const char* copyButtonName;
  QPoint copyButtonPosition;
  void (TForm1::*copy)();
  const char* titlePrefix;
  TitleName titleName;
  PaneContent content;
  StringList RoutineResults::*result;  // the routine analysis's list, for kRoutineResult
  EntryKind entries;
};

const TForm1::PaneDesign TForm1::kPanes[7] = {
    {&TForm1::unitRoutines_, "ListBox1", QRect(16, 24, 209, 393), false, false,
     &TForm1::ListBox1Click, "Label1", "Unit Routines", QRect(32, 8, 64, 13), "ToClipBoardButton1",
     QPoint(120, 424), &TForm1::ToClipBoardButton1Click, "Routines of Unit ", TitleName::kUnit,
     PaneContent::kUnitRoutines, nullptr, EntryKind::kRoutine},
    {&TForm1::parameters_, "ListBox2", QRect(240, 24, 201, 97), false, false,
     &TForm1::ListBox2Click, "Label4", "Routine Parameters", QRect(288, 8, 93, 13),
     "ToClipBoardButton2", QPoint(336, 128), &TForm1::ToClipBoardButton2Click,
     "Routine parameters of ", TitleName::kSelectedRoutine, PaneContent::kRoutineResult,
     &RoutineResults::Parameters, EntryKind::kOther},
    {&TForm1::localVariables_, "ListBox3", QRect(240, 168, 201, 97), false, false,
     &TForm1::ListBox3Click, "Label5", "Local Variables of Routine", QRect(280, 152, 124, 13),
     "ToClipBoardButton3", QPoint(336, 272), &TForm1::ToClipBoardButton3Click,
     "Local Variables of ", TitleName::kSelectedRoutine, PaneContent::kRoutineResult,
     &RoutineResults::LocalVariables, EntryKind::kOther},
    {&TForm1::eliminatedLocals_, "ListBox7", QRect(240, 320, 201, 97), false, false, nullptr,
     "Label8", "Eliminated Local Vars of Routine", QRect(264, 304, 153, 13), "ToClipBoardButton4",
     QPoint(336, 424), &TForm1::ToClipBoardButton4Click, "Eliminated Local Variables of ",
     TitleName::kSelectedRoutine, PaneContent::kRoutineResult, &RoutineResults::EliminatedLocals,
     EntryKind::kOther},
    {&TForm1::usedGlobals_, "ListBox4", QRect(456, 24, 201, 161), true, false,
     &TForm1::ListBox4Click, "Label6", "Used Global Identifiers in Routine", QRect(480, 8, 157, 13),
     "ToClipBoardButton5", QPoint(552, 192), &TForm1::ToClipBoardButton5Click,
     "Used Global Identifiers in ", TitleName::kSelectedRoutine, PaneContent::kRoutineResult,
     &RoutineResults::UsedGlobals, EntryKind::kGlobal},
    {&TForm1::calledRoutines_, "ListBox5", QRect(456, 256, 201, 161), false, false,
     &TForm1::ListBox5Click, "Label3", "Other Routines called from Routine",
     QRect(480, 240, 165, 13), "ToClipBoardButton6", QPoint(552, 424),
     &TForm1::ToClipBoardButton6Click, "Other routines called from ", TitleName::kSelectedRoutine,
     PaneContent::kRoutineResult, &RoutineResults::CalledRoutines, EntryKind::kRoutine},
    {&TForm1::routinesUsingGlobal_, "ListBox6", QRect(672, 24, 209, 393), true, true,
     &TForm1::ListBox6Click, "Label7", "Routines using Global Identifier", QRect(696, 8, 146, 13),
     "ToClipBoardButton7", QPoint(776, 424), &TForm1::ToClipBoardButton7Click,
     "Routines using Global Identifier ", TitleName::kSelectedGlobal,
     PaneContent::kRoutinesUsingGlobal, nullptr, EntryKind::kRoutine},
};

const TForm1::PaneDesign& TForm1::DesignOf(Pane TForm1::*pane) {
  for (const PaneDesign& design : kPanes) {
    if (design.pane == pane) return design;
  }
  throw RangeError();
}

// What the reload sees of the window.
class TForm1::Host final : public ReloadHost {
 public:
  explicit Host(TForm1& form) : form_(form) {}

  void ShowWaitCursor() override { ui::ShowWaitCursor(); }
  void RestoreCursor() override { ui::RestoreCursor(); }
  void SetReloadEnabled(bool enabled) override { form_.reload_->setEnabled(enabled); }
  void ClearLists() override {
    for (const PaneDesign& design : kPanes) (form_.*design.pane).list->ClearEntries();
  }
  void FillUnitRoutines(const StringList& names) override {
    form_.unitRoutines_.list->SetEntries(names);
  }
  void ShowMessage(const std::string& text) override { form_.dialogs_.ShowMessage(text); }
  void UpdateControls() override { form_.UpdateControls(); }
  void Pause(int milliseconds) override {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
  }
  void ProcessEvents() override { form_.pump_.ProcessEvents(); }

 private:
  TForm1& form_;
};

TForm1::TForm1(Dialogs& dialogs, const std::string& commandLine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      host_(std::make_unique<Host>(*this)),
      hideFile_(DefaultHideFilePath()),
      deviceFile_(DefaultDeviceTablePath()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kDesignCaption));
  setFont(DialogFont());
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  ConnectHandlers();
  FormCreate(TakeWindowOptions(commandLine, options_));
  if (options_.WatchForRebuilds && !model_.Paths.UnitFile.empty()) {
    watcher_ = new RebuildWatcher(this);
    watcher_->Watch(
        {model_.Paths.ListingFile, model_.Paths.CallerTableFile, model_.Paths.UnitFile});
    connect(watcher_, &RebuildWatcher::Rebuilt, this,
            [this] { Guarded([this] { ReloadAfterRebuild(); }); });
  }
}

// A project run reads this window's tables: it ends before they go.
TForm1::~TForm1() {
  if (overview_) overview_->DropProject();
}

void TForm1::CreateControls() {
  reload_ = Named(new QPushButton(QStringLiteral("Reload"), this), "Button4");
  reload_->setGeometry(16, 465, 75, 25);

  std::vector<QWidget*> lists;
  std::vector<QWidget*> copyButtons;
  for (const PaneDesign& design : kPanes) {
    Pane& pane = this->*design.pane;

    pane.list = Named(new TListBox(this), design.listName);
    pane.list->setGeometry(design.listRect);
    pane.list->setSelectionMode(design.multiSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
    if (design.cream) {
      QPalette cream = pane.list->palette();
      cream.setColor(QPalette::Base, kCream);
      pane.list->setPalette(cream);
    }
    lists.push_back(pane.list);

    pane.label = Named(new QLabel(QString::fromLatin1(design.caption), this), design.labelName);
    pane.label->setGeometry(LabelRect(*pane.label, design.labelRect));

    pane.copyButton =
        Named(new QPushButton(QString::fromLatin1(kCopyCaption), this), design.copyButtonName);
    pane.copyButton->setGeometry(QRect(design.copyButtonPosition, QSize(107, 17)));
    pane.copyButton->hide();
    copyButtons.push_back(pane.copyButton);
  }

  status_ = Named(new StatusLine(this), "StatusLine");

  startupTimer_ = Named(new QTimer(this), "Timer1");
  startupTimer_->setInterval(kTimer1IntervalMs);

  // The focus goes from Reload through the lists, then the copy buttons, each group in the
  // order of the design's numbers.
  const auto byName = [](const QWidget* a, const QWidget* b) {
    return a->objectName() < b->objectName();
  };
  std::sort(lists.begin(), lists.end(), byName);
  std::sort(copyButtons.begin(), copyButtons.end(), byName);
  QWidget* previous = reload_;
  for (const auto* group : {&lists, &copyButtons}) {
    for (QWidget* next : *group) {
      setTabOrder(previous, next);
      previous = next;
    }
  }
}

void TForm1::ConnectHandlers() {
  const auto bind = [this](void (TForm1::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(startupTimer_, &QTimer::timeout, this, bind(&TForm1::Timer1Timer));
  connect(reload_, &QPushButton::clicked, this, bind(&TForm1::Button4Click));
  for (const PaneDesign& design : kPanes) {
    const Pane& pane = this->*design.pane;
    if (design.click != nullptr) connect(pane.list, &TListBox::Click, this, bind(design.click));
    connect(pane.copyButton, &QPushButton::clicked, this, bind(design.copy));
    // The menu comes on its own signal, apart from the mouse handling that selects.
    TListBox* list = pane.list;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](QPoint pos) {
      std::unique_ptr<QMenu> menu = ListContextMenu(*list, pos);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu.release()->popup(list->viewport()->mapToGlobal(pos));
    });
  }
  connect(status_, &StatusLine::Clicked, this, [this] { OpenOverview(-1, {}); });
  auto* overviewKey = new QAction(this);
  overviewKey->setShortcut(Qt::Key_F2);
  overviewKey->setShortcutContext(Qt::ApplicationShortcut);
  addAction(overviewKey);
  connect(overviewKey, &QAction::triggered, this, [this] { OpenOverview(-1, {}); });
}

// --- Start-up and reload -----------------------------------------------------------------------

void TForm1::FormCreate(const std::string& commandLine) {
  model_.Paths = DerivePaths(commandLine);
  state_.SelectedRoutine.clear();
  state_.SelectedGlobal.clear();
}

void TForm1::FormShow() {
  state_.SavedCaption = FromUserText(windowTitle());
  reload_->setEnabled(false);
  ShowWaitCursor();
  pump_.ProcessNow();
  startupTimer_->start();
}

void TForm1::Timer1Timer() {
  startupTimer_->stop();
  startedUp_ = true;
  RunReload([this] { RunStartup(model_, *host_, hideFile_); });
}

void TForm1::Button4Click() {
  // A reload would replace the lists a running search walks through.
  if (busy_ || reloading_) return;
  RunReload([this] { Reload(model_, *host_); });
}

void TForm1::RunReload(const std::function<void()>& reload) {
  reloading_ = true;
  // A project run reads the tables the reload replaces.
  if (overview_) overview_->DropProject();
  // What the reload reads is the state a later change is measured against; a change while it
  // reads still counts.
  if (watcher_ != nullptr) watcher_->TakeCurrentState();
  try {
    reload();
  } catch (...) {
    reloading_ = false;
    ShowFigures(false);
    EndOfWork();
    throw;
  }
  reloading_ = false;
  ShowFigures(true);
  EndOfWork();
}

void TForm1::ReloadAfterRebuild() {
  if (busy_ || reloading_ || !startedUp_ || startupTimer_->isActive()) {
    rebuildPending_ = true;
    return;
  }
  rebuildPending_ = false;
  const std::string routine = state_.SelectedRoutine;
  const std::string global = state_.SelectedGlobal;
  RunReload([this] { Reload(model_, *host_); });
  status_->SetNote(QStringLiteral("reloaded after rebuild at ") +
                   QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  ReselectAfterReload(routine, global);
}

void TForm1::ReselectAfterReload(const std::string& routine, const std::string& global) {
  const int routineRow = routine.empty() ? -1 : unitRoutines_.list->IndexOfEntry(routine);
  if (routineRow < 0) return;
  unitRoutines_.list->SelectIndex(routineRow);
  ListBox1Click();
  const int globalRow = global.empty() ? -1 : usedGlobals_.list->IndexOfEntry(global);
  if (globalRow < 0) return;
  usedGlobals_.list->SelectIndex(globalRow);
  ListBox4Click();
}

void TForm1::EndOfWork() {
  if (!rebuildPending_) return;
  QTimer::singleShot(0, this, [this] {
    if (rebuildPending_) Guarded([this] { ReloadAfterRebuild(); });
  });
}

bool TForm1::ReloadAllowed() const { return !model_.Paths.UnitFile.empty() && !busy_; }

void TForm1::UpdateControls() {
  reload_->setEnabled(ReloadAllowed());
  std::string caption = state_.SavedCaption;
  if (!model_.Paths.UnitFile.empty()) caption += kFileCaptionSeparator + model_.Paths.UnitFile;
  setWindowTitle(ToDisplay(caption));
  for (const PaneDesign& design : kPanes) {
    const Pane& pane = this->*design.pane;
    pane.copyButton->setVisible(pane.list->Count() > 0);
  }
}

// --- Selections ------------------------------------------------------------------------------

int TForm1::TakeSelection(TListBox& list) const {
  // A click while a search or an analysis runs would change the model under it, and a click
  // below the last entry selects nothing: either way the selection goes back to the entry
  // whose results the other lists show.
  const int index = busy_ ? -1 : list.SelectedIndex();
  if (index < 0) {
    list.RevertSelection();
  } else {
    list.AcceptSelection();
  }
  return index;
}

void TForm1::RunBusy(const std::function<void()>& work, const std::function<void()>& cleanUp) {
  busy_ = true;
  ShowWaitCursor();
  reload_->setEnabled(false);
  pump_.ProcessNow();
  try {
    work();
  } catch (...) {
    if (cleanUp) cleanUp();
    busy_ = false;
    RestoreCursor();
    reload_->setEnabled(ReloadAllowed());
    EndOfWork();
    throw;
  }
  if (cleanUp) cleanUp();
  busy_ = false;
  RestoreCursor();
  UpdateControls();
  EndOfWork();
}

void TForm1::ListBox1Click() {
  const int index = TakeSelection(*unitRoutines_.list);
  if (index < 0) return;
  RunBusy([this, index] {
    const std::vector<std::uint32_t>& starts = model_.Unit.UnitRoutineStarts;
    if (static_cast<std::size_t>(index) >= starts.size()) throw RangeError();
    const std::uint32_t startLine = starts[static_cast<std::size_t>(index)];
    const std::string name = unitRoutines_.list->Entry(index);
    state_.SelectedRoutine = name;
    AnalyseRoutine(model_.Listing, model_.Unit, startLine, name, model_.Results);
    for (const PaneDesign& design : kPanes) {
      TListBox& list = *(this->*design.pane).list;
      if (design.content == PaneContent::kRoutineResult)
        list.SetEntries(model_.Results.*design.result);
      if (design.content == PaneContent::kRoutinesUsingGlobal) list.ClearEntries();
    }
  });
}

void TForm1::ListBox4Click() {
  const int index = TakeSelection(*usedGlobals_.list);
  if (index < 0) return;
  state_.SelectedGlobal = usedGlobals_.list->Entry(index);
  TListBox& results = *routinesUsingGlobal_.list;
  StringList found;
  ListFillingPump pump(found, results);
  RunBusy(
      [&] {
        results.ClearEntries();
        FindRoutinesUsingGlobal(model_.Listing, model_.Unit, state_.SelectedGlobal, found,
                                model_.Results, pump);
      },
      [&] { pump.CopyNewEntries(); });
}

void TForm1::ListBox5Click() {
  TListBox& called = *calledRoutines_.list;
  const int index = called.SelectedIndex();
  if (index < 0) return;
  // Jumping to the routine would analyse it in the middle of the running work.
  const int routine = busy_ ? -1 : unitRoutines_.list->IndexOfEntry(called.Entry(index));
  if (routine < 0) {
    called.clearSelection();
    return;
  }
  unitRoutines_.list->SelectIndex(routine);
  ListBox1Click();
}

void TForm1::ListBox2Click() { parameters_.list->clearSelection(); }
void TForm1::ListBox3Click() { localVariables_.list->clearSelection(); }
void TForm1::ListBox6Click() { routinesUsingGlobal_.list->clearSelection(); }

// --- Copy buttons ----------------------------------------------------------------------------

std::string TForm1::UnitTitleName(const std::string& unitFile) {
  return WithoutExtension(WithoutExtension(std::string(FileNameOf(unitFile))));
}

void TForm1::CopyPane(Pane TForm1::*pane) {
  const PaneDesign& design = DesignOf(pane);
  std::string name;
  switch (design.titleName) {
    case TitleName::kUnit:
      name = UnitTitleName(model_.Paths.UnitFile);
      break;
    case TitleName::kSelectedRoutine:
      name = state_.SelectedRoutine;
      break;
    case TitleName::kSelectedGlobal:
      name = state_.SelectedGlobal;
      break;
  }
  ShowListInViewer(*(this->*pane).list, design.titlePrefix + Quoted(name));
}

void TForm1::ToClipBoardButton1Click() { CopyPane(&TForm1::unitRoutines_); }
void TForm1::ToClipBoardButton2Click() { CopyPane(&TForm1::parameters_); }
void TForm1::ToClipBoardButton3Click() { CopyPane(&TForm1::localVariables_); }
void TForm1::ToClipBoardButton4Click() { CopyPane(&TForm1::eliminatedLocals_); }
void TForm1::ToClipBoardButton5Click() { CopyPane(&TForm1::usedGlobals_); }
void TForm1::ToClipBoardButton6Click() { CopyPane(&TForm1::calledRoutines_); }
void TForm1::ToClipBoardButton7Click() { CopyPane(&TForm1::routinesUsingGlobal_); }

void TForm1::ShowListInViewer(const TListBox& listBox, const std::string& title) {
  if (contentForm_ == nullptr) return;
  // The fill counts the entries with a 16-bit index; checked before the viewer is touched.
  const int count = listBox.Count();
  if (count > 0) CheckedU16(count - 1);
  const QString shownTitle = ToDisplay(title);
  const QString dashes(static_cast<qsizetype>(shownTitle.toUcs4().size()), QLatin1Char('-'));
  contentForm_->BeginLinesUpdate();
  contentForm_->ClearLines();
  contentForm_->SetCaption(shownTitle);
  contentForm_->AddLine(shownTitle);
  contentForm_->AddLine(dashes);
  for (int i = 0; i < count; ++i) contentForm_->AddLine(listBox.item(i)->text());
  contentForm_->AddLine(dashes);
  contentForm_->EndLinesUpdate();
  contentForm_->ShowNonModal(screen());
}

// --- Context menus ---------------------------------------------------------------------------

std::unique_ptr<QMenu> TForm1::ListContextMenu(TListBox& list, QPoint pos) {
  const PaneDesign* design = nullptr;
  for (const PaneDesign& d : kPanes) {
    if ((this->*d.pane).list == &list) design = &d;
  }
  if (design == nullptr) throw RangeError();
  // The entry under the mouse names the lookup; a right-click never selects it.
  const QListWidgetItem* under = list.itemAt(pos);
  const int row = under != nullptr ? list.row(under) : list.SelectedIndex();
  const std::string name = row >= 0 ? list.Entry(row) : std::string();
  const QString shown = ToDisplay(name);

  auto menu = std::make_unique<QMenu>(&list);
  QAction* copy = menu->addAction(QStringLiteral("Copy"));
  copy->setEnabled(!list.selectedItems().isEmpty());
  connect(copy, &QAction::triggered, this, [this, &list] { CopySelectedEntries(list); });
  if (design->entries == EntryKind::kRoutine && !name.empty()) {
    QAction* callers = menu->addAction(QStringLiteral("Callers of ") + shown);
    connect(callers, &QAction::triggered, this,
            [this, name] { Guarded([&] { OpenOverview(OverviewWindow::kCallsTab, name); }); });
  }
  if (design->entries == EntryKind::kGlobal && !name.empty()) {
    QAction* users = menu->addAction(QStringLiteral("Users of %1 across the project").arg(shown));
    connect(users, &QAction::triggered, this,
            [this, name] { Guarded([&] { OpenOverview(OverviewWindow::kProjectTab, name); }); });
  }
  menu->addSeparator();
  QAction* overview = menu->addAction(QStringLiteral("Show in overview"));
  const int tab = design->entries == EntryKind::kGlobal    ? OverviewWindow::kProjectTab
                  : design->entries == EntryKind::kRoutine ? OverviewWindow::kCallsTab
                                                           : OverviewWindow::kMemoryTab;
  // A variable of the routine's lists is that routine's, among the variables of that name.
  const std::string owner = tab == OverviewWindow::kMemoryTab ? state_.SelectedRoutine : "";
  connect(overview, &QAction::triggered, this,
          [this, tab, name, owner] { Guarded([&] { OpenOverview(tab, name, owner); }); });
  return menu;
}

void TForm1::CopySelectedEntries(const TListBox& list) const {
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.item(i)->isSelected()) lines.append(list.item(i)->text());
  }
  if (lines.isEmpty()) return;
  QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TForm1::OpenOverview(int tab, const std::string& name, const std::string& owner) {
  if (!overview_) {
    overview_ = std::make_unique<OverviewWindow>();
    overview_->SetData(overviewData_);
    overview_->SetProjectJob(ProjectJobOf(reloadCompleted_));
    connect(overview_.get(), &OverviewWindow::RoutineChosen, this,
            [this](const std::string& routine) { Guarded([&] { SelectRoutine(routine); }); });
  }
  overview_->Open(tab, name, owner);
}

void TForm1::ShowFigures(bool reloadCompleted) {
  overviewData_ = OverviewData();
  // A failed reload leaves tables half read, and one that found no listing has none.
  if (reloadCompleted && !model_.ListingLines.Empty()) {
    overviewData_ = GatherOverview(model_, ReadDeviceTable(deviceFile_));
  }
  const StatusSummary summary = SummaryOf(overviewData_);
  status_->SetSummary(QString::fromStdString(summary.Text), summary.Warning);
  reloadCompleted_ = reloadCompleted;
  if (overview_) {
    overview_->SetData(overviewData_);
    overview_->SetProjectJob(ProjectJobOf(reloadCompleted));
  }
}

ProjectJob TForm1::ProjectJobOf(bool reloadCompleted) const {
  // Before the start-up step the paths name nothing yet.
  if (!startedUp_) return {};
  return [this, reloadCompleted](const ProjectAnalysisOptions& options) {
    return AnalyseModelProject(model_, reloadCompleted, options);
  };
}

bool TForm1::SelectRoutine(const std::string& routine) {
  const int row = busy_ || reloading_ ? -1 : unitRoutines_.list->IndexOfEntry(routine);
  if (row < 0) return false;
  unitRoutines_.list->SelectIndex(row);
  ListBox1Click();
  return true;
}

// --- Window events ---------------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (!centred_) {
    centred_ = true;
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn != nullptr) {
      const QRect area = shownOn->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  Guarded([this] { FormShow(); });
}

}  // namespace vantrel::ui
