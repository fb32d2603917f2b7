#pragma once
// The text viewer: one list of the main window as plain text under a title, with search,
// select all and copy to the clipboard.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/anchors.h"
#include "ui/dialogs.h"

namespace vantrel::ui {

// The viewer's text box, read-only: typed characters go to the KeyPress handler and never reach
// the text; the mouse and the keys that move the caret select. Mouse presses and releases, and
// keys that move the caret or the selection, are reported after the box has moved them.
class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The character a key event types, as the handler sees it (Ctrl+A is 1 ... Ctrl+Z is 26),
  // or -1 for a key that types none (arrows, Delete, function keys, Alt combinations).
  static int TypedCharacter(const QKeyEvent& event);

 signals:
  // The handler may change the character; whatever it leaves, nothing reaches the text.
  void KeyPress(int& key);
  void MouseDown();
  // A key that types nothing (an arrow, Shift+End, Page Down) was handled by the box.
  void KeyMoved();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TContentForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLeft = 345;
  static constexpr int kTop = 660;
  // The whole window, frame included.
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 456;
  static constexpr int kClientWidth = 484;
  static constexpr int kClientHeight = 418;

  explicit TContentForm(Dialogs& dialogs, QWidget* parent = nullptr);

  // What the main window fills the viewer with.
  void BeginLinesUpdate();
  void EndLinesUpdate();
  void ClearLines();
  void AddLine(const QString& line);
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // Makes the window visible and brings it to the front. The first time, the window goes to its
  // designed place on the screen (the primary one by default), moved up and left as far as it
  // takes to lie within the screen's available area.
  void ShowNonModal(const QScreen* screen = nullptr);

  // The whole text as the search sees it (lines joined by CR LF, UTF-8).
  std::string Text() const;
  // The selection in positions of that text: 0-based start and length.
  std::size_t SelStart() const;
  std::size_t SelLength() const;
  void SetSelection(std::size_t start, std::size_t length);

  const std::string& SearchText() const { return searchText_; }
  std::int32_t FindPosition() const { return findPosition_; }

  void UpdateButtons();
  void FormShow();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Memo1KeyPress(int& key);
  void Memo1MouseDown();
  void Memo1KeyMoved();

  TMemo* Memo1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Esc closes the window wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  template <class Handler>
  void Guarded(Handler handler) {
    RunGuarded(dialogs_, handler);
  }
  void PlaceOn(const QScreen* screen);
  void SelectMatch(std::size_t position);
  void CollapseSelection();
  // A match (1-based) becomes FindPosition and the selection; no match (0) collapses it.
  void ShowSearchResult(std::size_t found);
  // Find Next found nothing further: the user may start again from the top of the text.
  void OfferSearchFromTop();

  Dialogs& dialogs_;
  AnchorLayout anchors_;
  bool placed_ = false;
  int linesUpdate_ = 0;
  QStringList pendingLines_;
  std::string searchText_;
  std::int32_t findPosition_ = 0;
};

}  // namespace vantrel::ui
