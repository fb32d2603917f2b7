#include "ui/content_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <limits>

#include "support/errors.h"
#include "support/tuv_strings.h"
#include "ui/fonts.h"
#include "ui/memo_text.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kCtrlF = 6;
constexpr int kCtrlN = 14;
constexpr int kEscape = 27;

// The least room kept between buttons and hints that follow opposite edges of the window.
constexpr int kControlGap = 8;

constexpr const char* kSearchCaption = "Search";
constexpr const char* kSearchPrompt = "Give text to search";

std::string NotFoundText(const std::string& searched) {
  return "\"" + searched + "\" was not found.";
}

std::string NoFurtherMatchText(const std::string& searched) {
  return "No further \"" + searched + "\" below. Search again from the top?";
}

std::int32_t ToFindPosition(std::int64_t value) {
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) throw RangeError();
  return static_cast<std::int32_t>(value);
}

}  // namespace

// --- TMemo -------------------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The text is what the analysis found: nothing may change it before it is copied. The caret
  // and Shift with the arrow keys still select.
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to the buttons rather than typing a character.
  setTabChangesFocus(true);
  // The selection stays shown when the focus is elsewhere.
  QPalette colours = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);
}

int TMemo::TypedCharacter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (modifiers & Qt::AltModifier) return -1;
  const int key = event.key();
  if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    return key - Qt::Key_A + 1;
  }
  // Delete types no character (and the read-only box does nothing with it).
  if (key == Qt::Key_Delete) return -1;
  const QString text = event.text();
  if (text.isEmpty()) return -1;
  return text.at(0).unicode();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  const int typed = TypedCharacter(*event);
  if (typed < 0) {
    // An Alt combination that carries text (Alt+X, AltGr characters) would be inserted by the
    // text box; it types nothing here. Keys without text (arrows, Page Down) still move.
    if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
    emit KeyMoved();
    return;
  }
  int key = typed;
  emit KeyPress(key);
  event->accept();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Text an input method commits (dead keys, compose, other scripts) is typed text as well: the
  // handler sees each character and none of it reaches the text.
  for (const QChar character : event->commitString()) {
    int key = character.unicode();
    emit KeyPress(key);
  }
  event->accept();
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  QPlainTextEdit::mousePressEvent(event);
  emit MouseDown();
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  emit MouseDown();
}

// --- TContentForm --------------------------------------------------------------------------

TContentForm::TContentForm(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), anchors_(QSize(kClientWidth, kClientHeight)) {
  setObjectName(QStringLiteral("ContentForm"));
  setWindowTitle(QStringLiteral("ContentForm"));
  setFont(DialogFont());
  // Closing the main window ends the program even while the viewer is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(kClientWidth, kClientHeight);
  move(kLeft, kTop);

  Memo1 = Named(new TMemo(this), "Memo1");
  Memo1->setFont(FixedFont());
  anchors_.Place(Memo1, QRect(0, 0, 469, 346),
                 kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);

  Button1 = Named(new QPushButton(QStringLiteral("Select &All"), this), "Button1");
  anchors_.Place(Button1, QRect(256, 362, 75, 25), kAnchorRight | kAnchorBottom);
  Button2 = Named(new QPushButton(QStringLiteral("&Copy to Clipboard"), this), "Button2");
  anchors_.Place(Button2, QRect(344, 362, 121, 25), kAnchorRight | kAnchorBottom);
  Button3 = Named(new QPushButton(QStringLiteral("&Find"), this), "Button3");
  anchors_.Place(Button3, QRect(8, 362, 75, 25), kAnchorLeft | kAnchorBottom);
  Button4 = Named(new QPushButton(QStringLiteral("Find &Next"), this), "Button4");
  anchors_.Place(Button4, QRect(96, 362, 81, 25), kAnchorLeft | kAnchorBottom);

  struct LabelDesign {
    QLabel*& label;
    const char* name;
    const char* caption;
    QRect rect;
    unsigned anchors;
  };
  const LabelDesign labels[] = {
      {Label1, "Label1", "Ctrl F", QRect(32, 400, 24, 13), kAnchorLeft | kAnchorBottom},
      // Beside the Find Next button it belongs to, whatever the window's height: anchored to
      // the top it would sit over the text of an enlarged window.
      {Label2, "Label2", "Ctrl N", QRect(120, 400, 26, 13), kAnchorLeft | kAnchorBottom},
      {Label3, "Label3", "Ctrl A", QRect(280, 400, 25, 13), kAnchorRight | kAnchorBottom},
      {Label4, "Label4", "Ctrl C", QRect(384, 400, 25, 13), kAnchorRight | kAnchorBottom},
  };
  for (const LabelDesign& design : labels) {
    design.label = Named(new QLabel(QString::fromLatin1(design.caption), this), design.name);
    QPalette grey = design.label->palette();
    grey.setColor(QPalette::WindowText, kGreyText);
    design.label->setPalette(grey);
    anchors_.Place(design.label, LabelRect(*design.label, design.rect), design.anchors);
  }

  // Small enough for any screen, large enough that the buttons and hints keep apart and the
  // text keeps its scroll bars.
  setMinimumSize(anchors_.SmallestClient(kControlGap, Memo1->minimumSizeHint()));

  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, Button4);

  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
  connect(Memo1, &TMemo::KeyPress, this,
          [this](int& key) { Guarded([this, &key] { Memo1KeyPress(key); }); });
  connect(Memo1, &TMemo::MouseDown, this, [this] { Guarded([this] { Memo1MouseDown(); }); });
  connect(Memo1, &TMemo::KeyMoved, this, [this] { Guarded([this] { Memo1KeyMoved(); }); });
}

// --- Filling ---------------------------------------------------------------------------------

void TContentForm::BeginLinesUpdate() {
  if (linesUpdate_++ > 0) return;
  const QString text = Memo1->toPlainText();
  pendingLines_ = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TContentForm::EndLinesUpdate() {
  if (linesUpdate_ == 0 || --linesUpdate_ > 0) return;
  Memo1->setPlainText(pendingLines_.join(QLatin1Char('\n')));
  pendingLines_.clear();
}

void TContentForm::ClearLines() {
  if (linesUpdate_ > 0) {
    pendingLines_.clear();
  } else {
    Memo1->clear();
  }
}

void TContentForm::AddLine(const QString& line) {
  BeginLinesUpdate();
  pendingLines_.append(line);
  EndLinesUpdate();
}

void TContentForm::ShowNonModal(const QScreen* screen) {
  if (!placed_) {
    placed_ = true;
    PlaceOn(screen != nullptr ? screen : QGuiApplication::primaryScreen());
  }
  show();
  raise();
  activateWindow();
}

void TContentForm::PlaceOn(const QScreen* screen) {
  if (screen == nullptr) return;
  // Before the window system has framed the window its frame is unknown; the design's frame
  // stands in for it.
  QSize overall = frameGeometry().size();
  if (overall == size()) overall += QSize(kWidth - kClientWidth, kHeight - kClientHeight);
  const QRect designed(screen->geometry().topLeft() + QPoint(kLeft, kTop), overall);
  move(PlaceWithin(designed, screen->availableGeometry()).topLeft());
}

// --- Text and selection -----------------------------------------------------------------------

std::string TContentForm::Text() const { return MemoText(Memo1->toPlainText()).Bytes(); }

std::size_t TContentForm::SelStart() const {
  return MemoText(Memo1->toPlainText()).Offset(Memo1->textCursor().selectionStart());
}

std::size_t TContentForm::SelLength() const {
  const MemoText text(Memo1->toPlainText());
  const QTextCursor cursor = Memo1->textCursor();
  return text.Offset(cursor.selectionEnd()) - text.Offset(cursor.selectionStart());
}

void TContentForm::SetSelection(std::size_t start, std::size_t length) {
  const MemoText text(Memo1->toPlainText());
  QTextCursor cursor = Memo1->textCursor();
  cursor.setPosition(text.QtPosition(start));
  cursor.setPosition(text.QtPosition(start + length), QTextCursor::KeepAnchor);
  Memo1->setTextCursor(cursor);
}

void TContentForm::SelectMatch(std::size_t position) {
  SetSelection(position - 1, searchText_.size());
}

void TContentForm::ShowSearchResult(std::size_t found) {
  if (found > 0) {
    findPosition_ = ToFindPosition(static_cast<std::int64_t>(found));
    SelectMatch(found);
  } else {
    CollapseSelection();
  }
}

void TContentForm::CollapseSelection() {
  QTextCursor cursor = Memo1->textCursor();
  cursor.setPosition(cursor.selectionStart());
  Memo1->setTextCursor(cursor);
}

// --- Handlers ---------------------------------------------------------------------------------

void TContentForm::UpdateButtons() {
  const bool hasLines = !Memo1->document()->isEmpty();
  Button1->setEnabled(hasLines);
  Button2->setEnabled(hasLines && Memo1->textCursor().hasSelection());
  Button3->setEnabled(hasLines);
  Button4->setEnabled(!searchText_.empty());
}

void TContentForm::FormShow() {
  findPosition_ = 0;
  searchText_.clear();
  UpdateButtons();
}

void TContentForm::Button1Click() {
  if (Button1->isEnabled()) {
    Memo1->selectAll();
    UpdateButtons();
  }
  Memo1->setFocus();
}

void TContentForm::Button2Click() {
  // The button stays enabled after a search that emptied the selection; copying nothing would
  // throw away what the clipboard held.
  if (Button2->isEnabled() && Memo1->textCursor().hasSelection()) {
    QString selected = Memo1->textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QApplication::clipboard()->setText(selected);
  }
  Memo1->setFocus();
}

void TContentForm::Button3Click() {
  if (!Button3->isEnabled()) return;
  std::string entry = searchText_;
  if (dialogs_.InputQuery(kSearchCaption, kSearchPrompt, entry)) searchText_ = entry;
  if (!searchText_.empty()) {
    const std::size_t found = SearchFrom(UpperCase(searchText_), UpperCase(Text()), 1);
    ShowSearchResult(found);
    if (found == 0) dialogs_.ShowMessage(NotFoundText(searchText_));
    Memo1->setFocus();
  }
  UpdateButtons();
}

void TContentForm::Button4Click() {
  if (!Button4->isEnabled()) return;
  const std::int64_t advanced =
      std::int64_t{findPosition_} + static_cast<std::int64_t>(searchText_.size());
  if (advanced > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
  findPosition_ = static_cast<std::int32_t>(advanced);
  const std::string text = Text();
  // The search goes on while the advanced position still lies within the text, so that a
  // match ending the text is found too ("aa" holds two matches of "a").
  if (static_cast<std::size_t>(findPosition_) > text.size()) {
    OfferSearchFromTop();
    return;
  }
  const std::size_t found =
      SearchFrom(UpperCase(searchText_), UpperCase(text), static_cast<std::size_t>(findPosition_));
  ShowSearchResult(found);
  if (found == 0) OfferSearchFromTop();
  Memo1->setFocus();
}

void TContentForm::OfferSearchFromTop() {
  if (!dialogs_.AskYesNo(NoFurtherMatchText(searchText_))) return;
  const std::size_t found = SearchFrom(UpperCase(searchText_), UpperCase(Text()), 1);
  ShowSearchResult(found);
  if (found == 0) dialogs_.ShowMessage(NotFoundText(searchText_));
  UpdateButtons();
  Memo1->setFocus();
}

void TContentForm::Memo1KeyPress(int& key) {
  switch (key) {
    case kCtrlA:
      Button1Click();
      break;
    case kCtrlC:
      Button2Click();
      break;
    case kCtrlF:
      Button3Click();
      break;
    case kCtrlN:
      Button4Click();
      break;
    case kEscape:
      close();
      break;
    default:
      break;
  }
  key = 0;
}

void TContentForm::Memo1MouseDown() { UpdateButtons(); }

// A selection made with Shift and the arrow keys is copied as one made with the mouse.
void TContentForm::Memo1KeyMoved() { UpdateButtons(); }

// --- Window events ----------------------------------------------------------------------------

void TContentForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window system restoring a minimised window, not a new showing.
  if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TContentForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TContentForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(size());
}

}  // namespace vantrel::ui
