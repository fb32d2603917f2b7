#pragma once
// The one line below the lists, right of Reload: what the last reload found (memory and the
// return stack), or how it came about. A warning shows as a coloured band with an icon, so it
// reads without colour too. A click on it opens the overview.

#include <QFrame>
#include <QLabel>
#include <QString>

namespace vantrel::ui {

class StatusLine : public QFrame {
  Q_OBJECT

 public:
  // Inside the window's free band: right of Reload, below the copy buttons.
  static constexpr QRect kGeometry{104, 467, 776, 23};

  explicit StatusLine(QWidget* parent = nullptr);

  void SetSummary(const QString& text, bool warning);
  // A second part after the summary, e.g. when the last reload came from a rebuild.
  void SetNote(const QString& note);
  QString Text() const;
  bool Warning() const { return warning_; }

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Show();

  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QString summary_;
  QString note_;
  bool warning_ = false;
};

}  // namespace vantrel::ui
