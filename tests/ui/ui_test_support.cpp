/*
 * Walks Qt's circular focus chain once, from the window back to itself, collecting the named
 * widgets.
 */
#include "ui_test_support.h"

#include <algorithm>

namespace vantrel::ui::testing {

std::vector<std::string> TabOrder(QWidget& window, const std::vector<std::string>& names) {
  std::vector<std::string> order;
  QWidget* widget = &window;
  do {
    const std::string name = widget->objectName().toStdString();
    // The chain also links widgets that Tab skips, hence the policy test; a repeated name keeps
    // its first place.
    if (std::find(names.begin(), names.end(), name) != names.end() &&
        (widget->focusPolicy() & Qt::TabFocus) &&
        std::find(order.begin(), order.end(), name) == order.end()) {
      order.push_back(name);
    }
    widget = widget->nextInFocusChain();
  } while (widget != nullptr && widget != &window);
  return order;
}

}  // namespace vantrel::ui::testing
