/*
 * Fits designed rectangles to the real font and screen.
 */
#include "ui/widgets.h"

#include <algorithm>

namespace vantrel::ui {

QRect LabelRect(const QLabel& label, QRect designRect) {
  designRect.setWidth(std::max(designRect.width(), label.sizeHint().width()));
  return designRect;
}

QRect PlaceWithin(QRect window, QRect available) {
  window.moveRight(std::min(window.right(), available.right()));
  window.moveBottom(std::min(window.bottom(), available.bottom()));
  // Runs after the right and bottom edges: a 1200 wide window pushed back to right edge 1023 has
  // its left at -176, which becomes 0 here.
  window.moveLeft(std::max(window.left(), available.left()));
  window.moveTop(std::max(window.top(), available.top()));
  return window;
}

}  // namespace vantrel::ui
