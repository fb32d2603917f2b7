#pragma once
// What the reload needs from the window. The Qt main window, the report command and the tests
// each implement it.

#include <string>

#include "support/event_pump.h"
#include "support/string_list.h"

namespace vantrel {

class ReloadHost : public EventPump {
 public:
  // The wait cursor is one state for the whole application, not a stack.
  virtual void ShowWaitCursor() = 0;
  virtual void RestoreCursor() = 0;
  virtual void SetReloadEnabled(bool enabled) = 0;
  // Empties the seven list boxes.
  virtual void ClearLists() = 0;
  // Fills the unit routine list box with a copy of the names.
  virtual void FillUnitRoutines(const StringList& names) = 0;
  // A plain message box captioned with the application title, one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Caption, Reload button, copy buttons.
  virtual void UpdateControls() = 0;
  // Blocks the thread for the given time without processing events.
  virtual void Pause(int milliseconds) = 0;
};

}  // namespace vantrel
