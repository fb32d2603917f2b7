#pragma once
// A list box of the main window: entries kept as the model's bytes, rows 13 pixels high, and
// one Click signal for a selection made by the user, by mouse or by keyboard.

#include <QListWidget>
#include <string>
#include <string_view>
#include <vector>

#include "support/string_list.h"

namespace vantrel::ui {

class TListBox : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 13;

  explicit TListBox(QWidget* parent = nullptr);

  int Count() const { return count(); }
  // The entry's bytes; an index outside the list is a range error.
  std::string Entry(int index) const;
  std::vector<std::string> Entries() const;
  void AddEntry(std::string_view entry);
  void SetEntries(const StringList& entries);
  void ClearEntries();

  // The selected entry's index, or -1 when no entry is selected. For a multi-select list, the
  // current entry when it is selected.
  int SelectedIndex() const;
  // Selects one entry (a program's selection: no Click).
  void SelectIndex(int index);

  // First entry equal to text ignoring case (ASCII and Latin-1 letters), or -1.
  int IndexOfEntry(const std::string& text) const;

  // The selection a handler has taken up; RevertSelection goes back to it when a click has to
  // be refused.
  void AcceptSelection();
  void RevertSelection();

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int acceptedIndex_ = -1;
};

}  // namespace vantrel::ui
