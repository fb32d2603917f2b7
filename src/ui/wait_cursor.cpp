#include "ui/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace vantrel::ui {

namespace {
// QApplication's override cursors stack, so this remembers whether ours is on it.
bool waitCursorShown = false;
}  // namespace

void ShowWaitCursor() {
  if (waitCursorShown) return;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  waitCursorShown = true;
}

void RestoreCursor() {
  if (!waitCursorShown) return;
  QApplication::restoreOverrideCursor();
  waitCursorShown = false;
}

bool IsWaitCursorShown() { return waitCursorShown; }

}  // namespace vantrel::ui
