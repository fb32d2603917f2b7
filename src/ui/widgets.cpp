#include "ui/widgets.h"

#include <algorithm>

namespace vantrel::ui {

QRect LabelRect(const QLabel& label, QRect designRect) {
  designRect.setWidth(std::max(designRect.width(), label.sizeHint().width()));
  return designRect;
}

}  // namespace vantrel::ui
