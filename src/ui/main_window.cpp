#include "ui/main_window.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/device_stack.h"
#include "reading/command_line.h"
#include "reading/read_build.h"
#include "source/routine_analysis.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/text_file.h"
#include "ui/fonts.h"
#include "ui/ui_text.h"
#include "ui/wait_cursor.h"
#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

constexpr const char* kCopyCaption = "Copy to Clipboard";
constexpr const char* kFileCaptionSeparator = "   File: ";

std::string WithoutExtension(std::string_view name) {
  return std::string(WithoutExtensionOf(name));
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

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

TForm1::TForm1(Dialogs& dialogs, const std::string& commandLine, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      hideFile_(DefaultHideFilePath()),
      deviceFile_(DefaultDeviceTablePath()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kDesignCaption));
  setFont(DialogFont());
  setFixedSize(kClientWidth, kClientHeight);
  jobs_ = new JobRunner(this);
  CreateControls();
  ConnectHandlers();
  FormCreate(TakeWindowOptions(commandLine, options_));
  if (options_.WatchForRebuilds && !model_->Paths.UnitFile.empty()) {
    watcher_ = new RebuildWatcher(this);
    // The project file too: a changed device changes the hide list.
    watcher_->Watch({model_->Paths.ListingFile, model_->Paths.CallerTableFile,
                     model_->Paths.UnitFile, model_->Paths.ProjectFile});
    connect(watcher_, &RebuildWatcher::Rebuilt, this,
            [this] { Guarded([this] { ReloadAfterRebuild(); }); });
  }
}

// The runs end before what they deliver to goes.
TForm1::~TForm1() {
  jobs_->StopAndJoin();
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
  auto initial = std::make_shared<AnalysisModel>();
  initial->Paths = DerivePaths(commandLine);
  model_ = std::move(initial);
  state_.SelectedRoutine.clear();
  state_.SelectedGlobal.clear();
}

void TForm1::FormShow() {
  state_.SavedCaption = FromUserText(windowTitle());
  reload_->setEnabled(false);
  ShowWaitCursor();
  startupTimer_->start();
}

void TForm1::Timer1Timer() {
  startupTimer_->stop();
  startedUp_ = true;
  RunReload(ReloadKind::kStartup, true);
}

void TForm1::Button4Click() {
  // A reload would replace the lists a running search walks through.
  if (busy_ || reloading_) return;
  RunReload(ReloadKind::kButton, false);
}

QString TForm1::ProjectFileStamp() const {
  const QFileInfo info(QString::fromLocal8Bit(model_->Paths.ProjectFile));
  if (!info.exists()) return {};
  return QString::number(info.size()) + QLatin1Char(' ') +
         info.lastModified().toString(Qt::ISODateWithMs);
}

void TForm1::RunReload(ReloadKind kind, bool startup) {
  const bool rebuild = kind == ReloadKind::kRebuild;
  if (rebuild && !FileExists(model_->Paths.ListingFile)) {
    // Deleted before the compiler writes it anew: everything stays until it is there.
    ShowStale(QStringLiteral("waiting for the build to finish"));
    EndOfWork();
    return;
  }
  reloading_ = true;
  // A project run of the build shown would end with the figures of a build about to go: it
  // stops, and none starts until the reload has drawn its outcome.
  if (overview_) overview_->SetProjectJob({});
  // What the reload reads is the state a later change is measured against; a change while it
  // reads still counts.
  if (watcher_ != nullptr) watcher_->TakeCurrentState();
  if (startup) projectStamp_ = ProjectFileStamp();
  // The job reads a new build beside the one shown, which stays until the outcome is drawn.
  const std::shared_ptr<const AnalysisModel> previous = model_;
  BuildRequest request;
  request.Paths = previous->Paths;
  // The start-up step reads the hide list anew; a reload keeps the one read then.
  if (!startup) request.HideList = previous->HideList;
  request.HideFile = hideFile_;
  // The device table is read once for the window's life (or again when another is set).
  if (!devices_) devices_ = ReadDeviceTableOfRun(deviceFile_);
  request.Devices = devices_;
  if (FileExists(previous->Paths.ListingFile)) {
    reload_->setEnabled(false);
    ShowWaitCursor();
    for (const PaneDesign& design : kPanes) (this->*design.pane).list->ClearEntries();
  }
  const bool startupKind = kind == ReloadKind::kStartup;
  const bool watching = watcher_ != nullptr;
  jobs_->Start(
      [this, kind, rebuild, startupKind, watching, previous, request](
          const std::stop_token& stop, const JobRunner::Post& post) -> std::function<void()> {
        ReloadOptions options;
        // A listing still being written is waited for, at start-up too, where the watcher will
        // read it again once the build has written it; without the watcher it is read as it is.
        options.RefuseIncompleteListing = rebuild || (startupKind && watching);
        // How far through the listing the analysis is, in the status line until the outcome
        // replaces it.
        options.OnProgress = [this, &post](std::size_t done, std::size_t total) {
          const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
          post([this, percent] {
            status_->SetNote(QStringLiteral("reading the listing: %1 %").arg(percent));
          });
        };
        options.Wait = [&stop](int milliseconds) { PauseUnlessStopped(stop, milliseconds); };
        auto read = std::make_shared<const BuildRead>(ReadBuild(request, options, previous));
        // The figures too are worked out here, off the window's thread: a failed reload's are
        // not shown, and a missing listing leaves the build shown before.
        auto figures = std::make_shared<OverviewData>();
        const ReloadOutcome& outcome = read->Outcome;
        // A unit that failed leaves the listing's figures, which were read all the same.
        if ((outcome.Completed() || outcome.ListingMissing || read->Build->ListingRead) &&
            !read->Build->ListingLines.Empty()) {
          *figures = GatherOverview(*read->Build);
        }
        // How the files were read is said whether or not there are figures.
        figures->ReadingNotes = read->Build->ReadingNotes;
        return [this, kind, read, figures] {
          FinishReload(kind, read->Build, read->Outcome, *figures);
        };
      },
      [this](const std::string& message) {
        // A fault of the program, not of the files: the model is lost with it.
        reloading_ = false;
        RestoreCursor();
        UpdateControls();
        ReportFailure(dialogs_, Failure{message, std::nullopt});
      });
}

void TForm1::FinishReload(ReloadKind kind, const std::shared_ptr<const AnalysisModel>& read,
                          const ReloadOutcome& outcome, const OverviewData& figures) {
  model_ = read;
  reloading_ = false;
  const bool rebuild = kind == ReloadKind::kRebuild;
  if (kind == ReloadKind::kStartup && outcome.ListingIncomplete) {
    // Nothing to show yet: the watcher reads the listing again once the build has written it.
    RestoreCursor();
    UpdateControls();
    ShowStale(ToDisplay(outcome.IncompleteReason.value_or("the listing looks cut short")) +
              QStringLiteral("; waiting for the build to finish"));
    EndOfWork();
    return;
  }
  if (rebuild && (outcome.ListingMissing || outcome.ListingIncomplete)) {
    // Nothing was read: what the last reload showed comes back as it was.
    if (reloadCompleted_) {
      unitRoutines_.list->SetEntries(model_->Unit.UnitRoutines);
      ReselectAfterReload(state_.SelectedRoutine, state_.SelectedGlobal);
    }
    RestoreCursor();
    UpdateControls();
    ShowStale(QStringLiteral("waiting for the build to finish"));
    if (overview_) overview_->SetProjectJob(CurrentProjectJob());
    EndOfWork();
    return;
  }
  if (outcome.Completed()) unitRoutines_.list->SetEntries(model_->Unit.UnitRoutines);
  RestoreCursor();
  // The messages are for the reloads the user starts: a rebuild's reload opens no box.
  if (!rebuild) {
    for (const std::string& message : outcome.Messages) dialogs_.ShowMessage(message);
  }
  UpdateControls();
  if (rebuild && !outcome.Completed()) {
    // The build holds each file as far as it could be read: a project run takes its listing,
    // or says why there is none.
    reloadCompleted_ = false;
    if (overview_) overview_->SetProjectJob(CurrentProjectJob());
    ShowStale(QStringLiteral("reload after rebuild failed: ") +
              ToDisplay(outcome.Error ? FailureLine(outcome.Error->Message, outcome.Error->Location)
                                      : std::string(kNoRoutinesMessage)));
  } else {
    // A missing listing changes nothing: the model read before stays, figures and all. A unit
    // that failed leaves the listing's figures, and its failure stays on the status line once
    // its box is closed.
    ShowFigures(outcome.Completed() || outcome.ListingMissing, figures);
    if (outcome.Error) {
      status_->SetNote(QStringLiteral("reload failed: ") +
                       ToDisplay(FailureLine(outcome.Error->Message, outcome.Error->Location)));
    }
  }
  if (rebuild && outcome.Completed()) {
    status_->SetNote(QStringLiteral("reloaded after rebuild at ") +
                     QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    ReselectAfterReload(state_.SelectedRoutine, state_.SelectedGlobal);
  }
  EndOfWork();
  if (!rebuild && outcome.Error) ReportFailure(dialogs_, *outcome.Error);
}

void TForm1::ShowStale(const QString& why) {
  // The figures stay those of the last reload that completed.
  status_->SetStale(true);
  status_->SetNote(why);
}

void TForm1::ReloadAfterRebuild() {
  if (busy_ || reloading_ || !startedUp_ || startupTimer_->isActive()) {
    rebuildPending_ = true;
    return;
  }
  rebuildPending_ = false;
  // A changed project file may name another device: its hide list is read again first.
  RunReload(ReloadKind::kRebuild, ProjectFileStamp() != projectStamp_);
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

bool TForm1::ReloadAllowed() const { return !model_->Paths.UnitFile.empty() && !busy_; }

void TForm1::UpdateControls() {
  reload_->setEnabled(ReloadAllowed());
  std::string caption = state_.SavedCaption;
  if (!model_->Paths.UnitFile.empty()) caption += kFileCaptionSeparator + model_->Paths.UnitFile;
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
  const int index = busy_ || reloading_ ? -1 : list.SelectedIndex();
  if (index < 0) {
    list.RevertSelection();
  } else {
    list.AcceptSelection();
  }
  return index;
}

void TForm1::BeginBusy() {
  busy_ = true;
  ShowWaitCursor();
  reload_->setEnabled(false);
}

void TForm1::EndBusy(bool failed) {
  busy_ = false;
  RestoreCursor();
  if (failed) {
    reload_->setEnabled(ReloadAllowed());
  } else {
    UpdateControls();
  }
  EndOfWork();
}

void TForm1::RunBusy(const std::function<void()>& work) {
  BeginBusy();
  try {
    work();
  } catch (...) {
    EndBusy(true);
    throw;
  }
  EndBusy(false);
}

void TForm1::ListBox1Click() {
  const int index = TakeSelection(*unitRoutines_.list);
  if (index < 0) return;
  RunBusy([this, index] {
    const AnalysisModel& model = *model_;
    const std::vector<std::uint32_t>& starts = model.Unit.UnitRoutineStarts;
    if (static_cast<std::size_t>(index) >= starts.size()) throw RangeError();
    const std::uint32_t startLine = starts[static_cast<std::size_t>(index)];
    const std::string name = unitRoutines_.list->Entry(index);
    state_.SelectedRoutine = name;
    AnalyseRoutine(model.Listing, model.Unit, startLine, name, results_);
    for (const PaneDesign& design : kPanes) {
      TListBox& list = *(this->*design.pane).list;
      if (design.content == PaneContent::kRoutineResult) list.SetEntries(results_.*design.result);
      if (design.content == PaneContent::kRoutinesUsingGlobal) list.ClearEntries();
    }
  });
}

void TForm1::ListBox4Click() {
  const int index = TakeSelection(*usedGlobals_.list);
  if (index < 0) return;
  state_.SelectedGlobal = usedGlobals_.list->Entry(index);
  BeginBusy();
  routinesUsingGlobal_.list->ClearEntries();
  // The search reads the model (no reload runs meanwhile) and works on lists of its own; each
  // user it finds is handed to ListBox6 as it comes.
  const std::shared_ptr<const AnalysisModel> model = model_;
  const std::string global = state_.SelectedGlobal;
  jobs_->Start(
      [this, model, global](const std::stop_token&,
                            const JobRunner::Post& post) -> std::function<void()> {
        StringList found;
        std::size_t handed = 0;
        const auto handOver = [&] {
          for (; handed < found.Count(); ++handed) {
            post([this, entry = std::string(found[handed])] {
              routinesUsingGlobal_.list->AddEntry(entry);
            });
          }
        };
        auto results = std::make_shared<RoutineResults>();
        auto failure = std::make_shared<const std::optional<Failure>>(FailureAt([&] {
          FindRoutinesUsingGlobal(model->Listing, model->Unit, global, found, *results,
                                  [&](std::size_t, std::size_t) { handOver(); });
        }));
        handOver();
        return [this, failure, results] { FinishSearch(failure, results); };
      },
      [this](const std::string& message) {
        EndBusy(true);
        ReportFailure(dialogs_, Failure{message, std::nullopt});
      });
}

void TForm1::FinishSearch(const std::shared_ptr<const std::optional<Failure>>& failure,
                          const std::shared_ptr<RoutineResults>& results) {
  // The lists of the search's last routine, as the search leaves them.
  results_ = std::move(*results);
  // The users found last are drawn before the search counts as done: one more turn of the
  // event loop.
  QTimer::singleShot(0, this, [this, failure] {
    EndBusy(failure->has_value());
    if (*failure) ReportFailure(dialogs_, **failure);
  });
}

void TForm1::ListBox5Click() {
  TListBox& called = *calledRoutines_.list;
  const int index = called.SelectedIndex();
  if (index < 0) return;
  // Jumping to the routine would analyse it in the middle of the running work.
  const int routine =
      busy_ || reloading_ ? -1 : unitRoutines_.list->IndexOfEntry(called.Entry(index));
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
      name = UnitTitleName(model_->Paths.UnitFile);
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
    overview_->SetProjectJob(CurrentProjectJob());
    overview_->SetFacts(status_->Facts());
    connect(status_, &StatusLine::FactsChanged, overview_.get(), &OverviewWindow::SetFacts);
    connect(overview_.get(), &OverviewWindow::RoutineChosen, this,
            [this](const std::string& routine) { Guarded([&] { SelectRoutine(routine); }); });
  }
  overview_->Open(tab, name, owner);
}

void TForm1::ShowFigures(bool reloadCompleted, const OverviewData& figures) {
  overviewData_ = figures;
  const StatusSummary summary = SummaryOf(overviewData_);
  status_->SetSummary(QString::fromStdString(summary.Text), summary.Warning);
  reloadCompleted_ = reloadCompleted;
  if (overview_) {
    overview_->SetData(overviewData_);
    overview_->SetProjectJob(CurrentProjectJob());
  }
}

ProjectJob TForm1::CurrentProjectJob() const {
  // Before the start-up step the paths name nothing yet.
  if (!startedUp_) return {};
  const std::shared_ptr<const AnalysisModel> build = model_;
  return [build](const ProjectAnalysisOptions& options) {
    return AnalyseModelProject(*build, options);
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
      // The designed size is in device-independent pixels and stays; on a small screen at a
      // large scale the window may be wider than the screen, and then its left and top edge
      // (caption, Reload, the first list) stay on it rather than the centre.
      const QRect area = shownOn->availableGeometry();
      QRect placed(QPoint(), frameGeometry().size());
      placed.moveCenter(area.center());
      placed.moveLeft(std::max(placed.left(), area.left()));
      placed.moveTop(std::max(placed.top(), area.top()));
      move(placed.topLeft());
    }
  }
  Guarded([this] { FormShow(); });
}

}  // namespace vantrel::ui
