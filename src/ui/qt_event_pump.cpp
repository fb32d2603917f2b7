/*
 * Throttles event processing inside a long loop; the interval counts from the end of the last
 * pass.
 */
#include "ui/qt_event_pump.h"

#include <QCoreApplication>

namespace vantrel::ui {

void QtEventPump::ProcessEvents() {
  if (sinceLast_.isValid() && sinceLast_.elapsed() < kIntervalMs) return;
  ProcessNow();
}

void QtEventPump::ProcessNow() {
  QCoreApplication::processEvents();
  sinceLast_.start();
}

}  // namespace vantrel::ui
