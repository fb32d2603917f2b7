#pragma once
// Lets the window repaint and answer while a long loop runs on the user-interface thread.

#include <QElapsedTimer>

#include "support/event_pump.h"

namespace vantrel::ui {

class QtEventPump final : public EventPump {
 public:
  // The listing analysis calls this once per line: events are processed only when some
  // 15 ms have passed since the last time, so a call costs one clock reading otherwise.
  void ProcessEvents() override;
  // Processes pending events now.
  void ProcessNow();

  static constexpr qint64 kIntervalMs = 15;

 private:
  QElapsedTimer sinceLast_;
};

}  // namespace vantrel::ui
