#pragma once
// A one-line label that never cuts its text at the end: when the text is wider than the label,
// its middle gives way to an ellipsis, so both the first fact and the last (often the newest)
// stay readable. The whole text stays available for a tooltip or another window.

#include <QLabel>
#include <QString>

namespace vantrel::ui {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }
  // What the label shows now: the full text, or its elided form when it does not fit.
  QString ShownText() const { return text(); }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  QString full_;
};

}  // namespace vantrel::ui
