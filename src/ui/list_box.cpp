/*
 * Fills a list whose rows hold each entry twice: as display text, which is drawn, and as the
 * original bytes, which Entry and the lookup read. The methods that fill or select emit no Click;
 * the mouse and key handlers emit it after the base class has updated the selection, so a slot
 * that calls SelectedIndex sees the new state. It can then record that index with AcceptSelection
 * or go back to the recorded one with RevertSelection.
 */
#include "ui/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "support/errors.h"
#include "ui/ui_text.h"

namespace vantrel::ui {

namespace {

constexpr int kBytesRole = Qt::UserRole;

class FixedHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(TListBox::kItemHeight);
    return size;
  }
};

// Sorted so that two snapshots of the same selection compare equal and front() is the topmost
// selected row.
QList<int> SelectedRows(const QListWidget& list) {
  QList<int> rows;
  for (const QListWidgetItem* item : list.selectedItems()) rows.append(list.row(item));
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new FixedHeightDelegate(this));
  setUniformItemSizes(true);
  setSortingEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

std::string TListBox::Entry(int index) const {
  // With 3 entries both -1 and 3 end in RangeError: the first is stopped here, and item() gives
  // null for the second.
  const QListWidgetItem* entry = index >= 0 ? item(index) : nullptr;
  if (entry == nullptr) throw RangeError();
  const QByteArray bytes = entry->data(kBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> TListBox::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) entries.push_back(Entry(i));
  return entries;
}

void TListBox::AddEntry(std::string_view entry) {
  auto* row = new QListWidgetItem(ToDisplay(entry));
  row->setData(kBytesRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
  addItem(row);
}

void TListBox::SetEntries(const StringList& entries) {
  setUpdatesEnabled(false);
  ClearEntries();
  for (std::string_view entry : entries) AddEntry(entry);
  setUpdatesEnabled(true);
}

void TListBox::ClearEntries() {
  clear();
  // A kept index would point at an unrelated entry once the list is filled again.
  acceptedIndex_ = -1;
}

int TListBox::SelectedIndex() const {
  const QListWidgetItem* current = currentItem();
  // Being current is not enough: clearSelection() in RevertSelection leaves the current item in
  // place but unselected.
  if (current != nullptr && current->isSelected()) return row(current);
  if (selectionMode() == QAbstractItemView::SingleSelection) {
    const QList<int> rows = SelectedRows(*this);
    if (!rows.isEmpty()) return rows.front();
  }
  return -1;
}

void TListBox::SelectIndex(int index) { setCurrentRow(index, QItemSelectionModel::ClearAndSelect); }

int TListBox::IndexOfEntry(const std::string& text) const {
  for (int i = 0; i < count(); ++i) {
    if (EqualsIgnoringCaseLatin1(Entry(i), text)) return i;
  }
  return -1;
}

void TListBox::AcceptSelection() { acceptedIndex_ = SelectedIndex(); }

void TListBox::RevertSelection() {
  if (acceptedIndex_ >= 0 && acceptedIndex_ < count()) {
    SelectIndex(acceptedIndex_);
  } else {
    clearSelection();
  }
}

// Only the left button selects, as in the list boxes users know; a right or middle click would
// otherwise select an entry without the handler that belongs to the selection.
void TListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QListWidget::mouseDoubleClickEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  // A left release emits Click even when the selection stays the same, so clicking the selected
  // entry again reaches the handler.
  if (event->button() == Qt::LeftButton) emit Click();
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  const int currentBefore = currentRow();
  const QList<int> selectedBefore = SelectedRows(*this);
  QListWidget::keyPressEvent(event);
  // Up on the first row changes nothing and emits no Click; in a multi-select list, moving the
  // current row alone is enough to emit it.
  if (currentRow() != currentBefore || SelectedRows(*this) != selectedBefore) emit Click();
}

}  // namespace vantrel::ui
