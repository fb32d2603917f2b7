#pragma once
// Keeps controls at fixed distances from the edges of their window that they are anchored to,
// as the window is resized.

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace vantrel::ui {

enum Anchor : unsigned {
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
};

class AnchorLayout {
 public:
  // designClient: the client size the designed positions belong to.
  explicit AnchorLayout(QSize designClient) : design_(designClient) {}

  // Places the control at its designed rectangle and remembers its anchors.
  void Place(QWidget* control, QRect designRect, unsigned anchors);

  // Moves and sizes every control for the new client size.
  void Apply(QSize client) const;

  // The smallest client in which the controls that follow one edge keep at least gap pixels
  // from those in the same row or column that follow the opposite edge, and every control
  // that stretches keeps at least the given size.
  QSize SmallestClient(int gap, QSize smallestStretched) const;

  // The rectangle of a designed control in a client of the given size.
  static QRect Arrange(QRect designRect, unsigned anchors, QSize designClient, QSize client);

 private:
  struct Entry {
    QWidget* control;
    QRect designRect;
    unsigned anchors;
  };
  QSize design_;
  std::vector<Entry> entries_;
};

}  // namespace vantrel::ui
