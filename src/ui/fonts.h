#pragma once
// The windows' fonts: the nearest this system has to the 8-point dialog font the layout was
// drawn with, and a Courier-like fixed font for the viewer's text.

#include <QFont>

namespace vantrel::ui {

// 11 pixels high; among the installed sans-serif faces, the width closest to the design's.
QFont DialogFont();

// Courier New or the nearest fixed-pitch face, 11 pixels high.
QFont FixedFont();

}  // namespace vantrel::ui
