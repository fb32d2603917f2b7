#pragma once
// Small helpers for laying out the windows at their fixed positions and sizes.

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vantrel::ui {

// The cream background of the lists that hold globals and their users.
inline const QColor kCream(255, 251, 240);
// The grey of hint captions.
inline const QColor kGreyText(128, 128, 128);

// A label sizes itself to its caption: the designed rectangle, widened when this system's
// font needs more room for the caption than the design's did.
QRect LabelRect(const QLabel& label, QRect designRect);

// A window's rectangle moved up and left just as far as it takes to lie within the available
// area of a screen, yet never above or left of that area: a window larger than the area keeps
// its title bar and left edge on the screen.
QRect PlaceWithin(QRect window, QRect available);

// Sets a control's object name, which the tests find it by.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace vantrel::ui
