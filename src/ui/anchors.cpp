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
