#pragma once

namespace vantrel {

// Lets the window repaint and answer during long loops. The core calls it once per item of
// such a loop (once per listing line), so implementations must be cheap to call.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessEvents() = 0;
};

// For callers without a window.
class NoEventPump final : public EventPump {
 public:
  void ProcessEvents() override {}
};

}  // namespace vantrel
