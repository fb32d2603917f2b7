#include "ui/anchors.h"

#include <algorithm>

namespace vantrel::ui {

namespace {

// One axis: a control anchored on both sides stretches, one anchored on the far side only
// moves with that side, any other stays where it was designed.
void ArrangeAxis(int designStart, int designLength, bool nearAnchor, bool farAnchor,
                 int designClient, int client, int& start, int& length) {
  const int growth = client - designClient;
  start = designStart;
  length = designLength;
  if (nearAnchor && farAnchor) {
    length = std::max(0, designLength + growth);
  } else if (farAnchor) {
    start = designStart + growth;
  }
}

}  // namespace

void AnchorLayout::Place(QWidget* control, QRect designRect, unsigned anchors) {
  control->setGeometry(designRect);
  entries_.push_back({control, designRect, anchors});
}

void AnchorLayout::Apply(QSize client) const {
  for (const Entry& entry : entries_) {
    entry.control->setGeometry(Arrange(entry.designRect, entry.anchors, design_, client));
  }
}

QSize AnchorLayout::SmallestClient(int gap, QSize smallestStretched) const {
  QSize smallest(0, 0);
  for (const Entry& entry : entries_) {
    const unsigned a = entry.anchors;
    const QRect r = entry.designRect;
    if ((a & kAnchorLeft) && (a & kAnchorRight)) {
      smallest.setWidth(
          std::max(smallest.width(), design_.width() - r.width() + smallestStretched.width()));
    }
    if ((a & kAnchorTop) && (a & kAnchorBottom)) {
      smallest.setHeight(
          std::max(smallest.height(), design_.height() - r.height() + smallestStretched.height()));
    }
  }
  // A control that follows only the right (bottom) edge comes nearer one that keeps its right
  // (bottom) edge by as much as the client shrinks; it may come as near as the gap.
  for (const Entry& still : entries_) {
    for (const Entry& moving : entries_) {
      const QRect s = still.designRect;
      const QRect m = moving.designRect;
      const bool sameRow = s.top() < m.bottom() + gap && m.top() < s.bottom() + gap;
      const bool sameColumn = s.left() < m.right() + gap && m.left() < s.right() + gap;
      if (sameRow && !(still.anchors & kAnchorRight) && (moving.anchors & kAnchorRight) &&
          !(moving.anchors & kAnchorLeft) && m.left() > s.right()) {
        smallest.setWidth(
            std::max(smallest.width(), design_.width() - (m.left() - s.right() - 1) + gap));
      }
      if (sameColumn && !(still.anchors & kAnchorBottom) && (moving.anchors & kAnchorBottom) &&
          !(moving.anchors & kAnchorTop) && m.top() > s.bottom()) {
        smallest.setHeight(
            std::max(smallest.height(), design_.height() - (m.top() - s.bottom() - 1) + gap));
      }
    }
  }
  return smallest;
}

QRect AnchorLayout::Arrange(QRect designRect, unsigned anchors, QSize designClient, QSize client) {
  int left = 0;
  int width = 0;
  int top = 0;
  int height = 0;
  ArrangeAxis(designRect.left(), designRect.width(), (anchors & kAnchorLeft) != 0,
              (anchors & kAnchorRight) != 0, designClient.width(), client.width(), left, width);
  ArrangeAxis(designRect.top(), designRect.height(), (anchors & kAnchorTop) != 0,
              (anchors & kAnchorBottom) != 0, designClient.height(), client.height(), top, height);
  return QRect(left, top, width, height);
}

}  // namespace vantrel::ui
