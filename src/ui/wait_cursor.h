#pragma once
// The wait cursor for the whole application. It is one state, not a stack: showing it twice
// and restoring it once gives the normal cursor.

namespace vantrel::ui {

void ShowWaitCursor();
void RestoreCursor();
bool IsWaitCursorShown();

}  // namespace vantrel::ui
