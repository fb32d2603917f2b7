#include "ui/fonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>

namespace vantrel::ui {

namespace {

constexpr int kPixelHeight = 11;

// With the design's font the caption "Unit Routines" is 64 pixels wide; the labels' sizes in
// the layout follow from that font's widths.
constexpr const char* kWidthSample = "Unit Routines";
constexpr int kWidthSampleDesign = 64;

}  // namespace

QFont DialogFont() {
  QFont font;
  font.setFamilies(
      {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kPixelHeight);
  // A wider substitute is narrowed (by a condensed face where there is one) until its widths
  // come closest to the design's, so the captions fit the labels and buttons drawn for them.
  int bestStretch = QFont::Unstretched;
  int bestDistance = -1;
  for (int stretch : {100, 93, 87, 81, 75}) {
    font.setStretch(stretch);
    const int width = QFontMetrics(font).horizontalAdvance(kWidthSample);
    const int distance = std::abs(width - kWidthSampleDesign);
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      bestStretch = stretch;
    }
  }
  font.setStretch(bestStretch);
  return font;
}

QFont FixedFont() {
  QFont font;
  font.setFamilies({"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(kPixelHeight);
  return font;
}

}  // namespace vantrel::ui
