#include "ui/main_window.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <cstdint>
#include <utility>

#include "project/command_line.h"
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

// What the reload sees of the window.
class TForm1::Host final : public ReloadHost {
 public:
  explicit Host(TForm1& form) : form_(form) {}

  void ShowWaitCursor() override { ui::ShowWaitCursor(); }
  void RestoreCursor() override { ui::RestoreCursor(); }
  void SetReloadEnabled(bool enabled) override { form_.Button4->setEnabled(enabled); }
  void ClearLists() override {
    for (TListBox* listBox : {form_.ListBox1, form_.ListBox2, form_.ListBox3, form_.ListBox4,
                              form_.ListBox5, form_.ListBox6, form_.ListBox7}) {
      listBox->ClearEntries();
    }
  }
  void FillUnitRoutines(const StringList& names) override { form_.ListBox1->SetEntries(names); }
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
      hideFile_(DefaultHideFilePath()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kDesignCaption));
  setFont(DialogFont());
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  ConnectHandlers();
  FormCreate(commandLine);
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  Button4 = Named(new QPushButton(QStringLiteral("Reload"), this), "Button4");
  Button4->setGeometry(16, 465, 75, 25);

  struct ListDesign {
    TListBox*& listBox;
    const char* name;
    QRect rect;
    bool cream;
    bool multiSelect;
  };
  const ListDesign lists[] = {
      {ListBox1, "ListBox1", QRect(16, 24, 209, 393), false, false},
      {ListBox2, "ListBox2", QRect(240, 24, 201, 97), false, false},
      {ListBox3, "ListBox3", QRect(240, 168, 201, 97), false, false},
      {ListBox4, "ListBox4", QRect(456, 24, 201, 161), true, false},
      {ListBox5, "ListBox5", QRect(456, 256, 201, 161), false, false},
      {ListBox6, "ListBox6", QRect(672, 24, 209, 393), true, true},
      {ListBox7, "ListBox7", QRect(240, 320, 201, 97), false, false},
  };
  for (const ListDesign& design : lists) {
    design.listBox = Named(new TListBox(this), design.name);
    design.listBox->setGeometry(design.rect);
    design.listBox->setSelectionMode(design.multiSelect ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    if (design.cream) {
      QPalette cream = design.listBox->palette();
      cream.setColor(QPalette::Base, kCream);
      design.listBox->setPalette(cream);
    }
  }

  struct ButtonDesign {
    QPushButton*& button;
    const char* name;
    QPoint position;
  };
  const ButtonDesign buttons[] = {
      {ToClipBoardButton1, "ToClipBoardButton1", QPoint(120, 424)},
      {ToClipBoardButton2, "ToClipBoardButton2", QPoint(336, 128)},
      {ToClipBoardButton3, "ToClipBoardButton3", QPoint(336, 272)},
      {ToClipBoardButton4, "ToClipBoardButton4", QPoint(336, 424)},
      {ToClipBoardButton5, "ToClipBoardButton5", QPoint(552, 192)},
      {ToClipBoardButton6, "ToClipBoardButton6", QPoint(552, 424)},
      {ToClipBoardButton7, "ToClipBoardButton7", QPoint(776, 424)},
  };
  for (const ButtonDesign& design : buttons) {
    design.button = Named(new QPushButton(QString::fromLatin1(kCopyCaption), this), design.name);
    design.button->setGeometry(QRect(design.position, QSize(107, 17)));
    design.button->hide();
  }

  struct LabelDesign {
    QLabel*& label;
    const char* name;
    const char* caption;
    QRect rect;
  };
  const LabelDesign labels[] = {
      {Label1, "Label1", "Unit Routines", QRect(32, 8, 64, 13)},
      {Label4, "Label4", "Routine Parameters", QRect(288, 8, 93, 13)},
      {Label5, "Label5", "Local Variables of Routine", QRect(280, 152, 124, 13)},
      {Label6, "Label6", "Used Global Identifiers in Routine", QRect(480, 8, 157, 13)},
      {Label3, "Label3", "Other Routines called from Routine", QRect(480, 240, 165, 13)},
      {Label7, "Label7", "Routines using Global Identifier", QRect(696, 8, 146, 13)},
      {Label8, "Label8", "Eliminated Local Vars of Routine", QRect(264, 304, 153, 13)},
  };
  for (const LabelDesign& design : labels) {
    design.label = Named(new QLabel(QString::fromLatin1(design.caption), this), design.name);
    design.label->setGeometry(LabelRect(*design.label, design.rect));
  }

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(kTimer1IntervalMs);

  QWidget* const tabOrder[] = {Button4,
                               ListBox1,
                               ListBox2,
                               ListBox3,
                               ListBox4,
                               ListBox5,
                               ListBox6,
                               ListBox7,
                               ToClipBoardButton1,
                               ToClipBoardButton2,
                               ToClipBoardButton3,
                               ToClipBoardButton4,
                               ToClipBoardButton5,
                               ToClipBoardButton6,
                               ToClipBoardButton7};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
}

void TForm1::ConnectHandlers() {
  const auto bind = [this](void (TForm1::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(Timer1, &QTimer::timeout, this, bind(&TForm1::Timer1Timer));
  connect(Button4, &QPushButton::clicked, this, bind(&TForm1::Button4Click));
  connect(ListBox1, &TListBox::Click, this, bind(&TForm1::ListBox1Click));
  connect(ListBox2, &TListBox::Click, this, bind(&TForm1::ListBox2Click));
  connect(ListBox3, &TListBox::Click, this, bind(&TForm1::ListBox3Click));
  connect(ListBox4, &TListBox::Click, this, bind(&TForm1::ListBox4Click));
  connect(ListBox5, &TListBox::Click, this, bind(&TForm1::ListBox5Click));
  connect(ListBox6, &TListBox::Click, this, bind(&TForm1::ListBox6Click));
  connect(ToClipBoardButton1, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton1Click));
  connect(ToClipBoardButton2, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton2Click));
  connect(ToClipBoardButton3, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton3Click));
  connect(ToClipBoardButton4, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton4Click));
  connect(ToClipBoardButton5, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton5Click));
  connect(ToClipBoardButton6, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton6Click));
  connect(ToClipBoardButton7, &QPushButton::clicked, this, bind(&TForm1::ToClipBoardButton7Click));
}

// --- Start-up and reload -----------------------------------------------------------------------

void TForm1::FormCreate(const std::string& commandLine) {
  model_.Paths = DerivePaths(commandLine);
  state_.SelectedRoutine.clear();
  state_.SelectedGlobal.clear();
}

void TForm1::FormShow() {
  state_.SavedCaption = FromUserText(windowTitle());
  Button4->setEnabled(false);
  ShowWaitCursor();
  pump_.ProcessNow();
  Timer1->start();
}

void TForm1::Timer1Timer() {
  Timer1->stop();
  RunStartup(model_, *host_, hideFile_);
}

void TForm1::Button4Click() {
  // A reload would replace the lists a running search walks through.
  if (busy_) return;
  Reload(model_, *host_);
}

bool TForm1::ReloadAllowed() const { return !model_.Paths.UnitFile.empty() && !busy_; }

void TForm1::UpdateControls() {
  Button4->setEnabled(ReloadAllowed());
  std::string caption = state_.SavedCaption;
  if (!model_.Paths.UnitFile.empty()) caption += kFileCaptionSeparator + model_.Paths.UnitFile;
  setWindowTitle(ToDisplay(caption));
  const std::pair<QPushButton*, const TListBox*> copyButtons[] = {
      {ToClipBoardButton1, ListBox1}, {ToClipBoardButton2, ListBox2},
      {ToClipBoardButton3, ListBox3}, {ToClipBoardButton4, ListBox7},
      {ToClipBoardButton5, ListBox4}, {ToClipBoardButton6, ListBox5},
      {ToClipBoardButton7, ListBox6},
  };
  for (const auto& [button, listBox] : copyButtons) button->setVisible(listBox->Count() > 0);
}

// --- Selections ------------------------------------------------------------------------------

void TForm1::BeginBusy() {
  busy_ = true;
  ShowWaitCursor();
  Button4->setEnabled(false);
  pump_.ProcessNow();
}

void TForm1::EndBusyAfterFailure() {
  busy_ = false;
  RestoreCursor();
  Button4->setEnabled(ReloadAllowed());
}

void TForm1::ListBox1Click() {
  // A routine analysed while a search or another analysis runs would change the model under
  // it: the click is refused and the selection goes back to the routine being worked on.
  if (busy_) {
    ListBox1->RevertSelection();
    return;
  }
  // A click below the last entry selects nothing.
  const int index = ListBox1->SelectedIndex();
  if (index < 0) return;
  ListBox1->AcceptSelection();
  BeginBusy();
  try {
    const std::vector<std::uint32_t>& starts = model_.Unit.UnitRoutineStarts;
    if (static_cast<std::size_t>(index) >= starts.size()) throw RangeError();
    const std::uint32_t startLine = starts[static_cast<std::size_t>(index)];
    const std::string name = ListBox1->Entry(index);
    state_.SelectedRoutine = name;
    RoutineResults& results = model_.Results;
    AnalyseRoutine(model_.Listing, model_.Unit, startLine, name, results);
    ListBox2->SetEntries(results.Parameters);
    ListBox3->SetEntries(results.LocalVariables);
    ListBox7->SetEntries(results.EliminatedLocals);
    ListBox4->SetEntries(results.UsedGlobals);
    ListBox5->SetEntries(results.CalledRoutines);
    ListBox6->ClearEntries();
  } catch (...) {
    EndBusyAfterFailure();
    throw;
  }
  busy_ = false;
  RestoreCursor();
  UpdateControls();
}

void TForm1::ListBox4Click() {
  // A second search started from inside the first is refused, as is one during an analysis.
  if (busy_) {
    ListBox4->RevertSelection();
    return;
  }
  const int index = ListBox4->SelectedIndex();
  if (index < 0) return;
  ListBox4->AcceptSelection();
  state_.SelectedGlobal = ListBox4->Entry(index);
  BeginBusy();
  StringList found;
  ListFillingPump pump(found, *ListBox6);
  try {
    ListBox6->ClearEntries();
    FindRoutinesUsingGlobal(model_.Listing, model_.Unit, state_.SelectedGlobal, found,
                            model_.Results, pump);
    pump.CopyNewEntries();
  } catch (...) {
    pump.CopyNewEntries();
    EndBusyAfterFailure();
    throw;
  }
  busy_ = false;
  RestoreCursor();
  UpdateControls();
}

void TForm1::ListBox5Click() {
  const int index = ListBox5->SelectedIndex();
  if (index < 0) return;
  // Jumping to the routine would analyse it in the middle of the running work.
  const int routine = busy_ ? -1 : ListBox1->IndexOfEntry(ListBox5->Entry(index));
  if (routine < 0) {
    ListBox5->clearSelection();
    return;
  }
  ListBox1->SelectIndex(routine);
  ListBox1Click();
}

void TForm1::ListBox2Click() { ListBox2->clearSelection(); }
void TForm1::ListBox3Click() { ListBox3->clearSelection(); }
void TForm1::ListBox6Click() { ListBox6->clearSelection(); }

// --- Copy buttons ----------------------------------------------------------------------------

std::string TForm1::UnitTitleName(const std::string& unitFile) {
  return WithoutExtension(WithoutExtension(std::string(FileNameOf(unitFile))));
}

void TForm1::CopyButtonClick(const TListBox& listBox, const char* titlePrefix,
                             const std::string& name) {
  ShowListInViewer(listBox, titlePrefix + Quoted(name));
}

void TForm1::ToClipBoardButton1Click() {
  CopyButtonClick(*ListBox1, "Routines of Unit ", UnitTitleName(model_.Paths.UnitFile));
}
void TForm1::ToClipBoardButton2Click() {
  CopyButtonClick(*ListBox2, "Routine parameters of ", state_.SelectedRoutine);
}
void TForm1::ToClipBoardButton3Click() {
  CopyButtonClick(*ListBox3, "Local Variables of ", state_.SelectedRoutine);
}
void TForm1::ToClipBoardButton4Click() {
  CopyButtonClick(*ListBox7, "Eliminated Local Variables of ", state_.SelectedRoutine);
}
void TForm1::ToClipBoardButton5Click() {
  CopyButtonClick(*ListBox4, "Used Global Identifiers in ", state_.SelectedRoutine);
}
void TForm1::ToClipBoardButton6Click() {
  CopyButtonClick(*ListBox5, "Other routines called from ", state_.SelectedRoutine);
}
void TForm1::ToClipBoardButton7Click() {
  CopyButtonClick(*ListBox6, "Routines using Global Identifier ", state_.SelectedGlobal);
}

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
  contentForm_->ShowNonModal();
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
