#pragma once
// An event pump that counts its calls: how often a long step lets the window breathe.

#include "support/event_pump.h"

namespace vantrel::testing {

class CountingPump final : public EventPump {
 public:
  void ProcessEvents() override { ++calls; }
  long calls = 0;
};

}  // namespace vantrel::testing
