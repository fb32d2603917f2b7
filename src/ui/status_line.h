#pragma once
// The one line below the lists, right of Reload: what the last reload found (memory and the
// return stack), or how it came about. A warning shows as a coloured band with an icon, so it
// reads without colour too. A click on it opens the overview.

#include <QFrame>
#include <QLabel>
#include <QString>

#include "ui/elided_label.h"

namespace vantrel::ui {

class StatusLine : public QFrame {
  Q_OBJECT

 public:
  // Inside the window's free band: right of Reload, below the copy buttons.
  static constexpr QRect kGeometry{104, 467, 776, 23};

  explicit StatusLine(QWidget* parent = nullptr);

  // Facts are joined by kSeparator; the line shows them elided in the middle when they do not fit,
  // the tooltip one fact a line.
  static constexpr const char* kSeparator = " \u00b7 ";

  // A new summary is a fresh one: its note and its stale mark go.
  void SetSummary(const QString& text, bool warning);
  // A second part after the summary, e.g. when the last reload came from a rebuild.
  void SetNote(const QString& note);
  // The summary is that of an earlier reload than the last one tried.
  void SetStale(bool stale);
  // The whole text, however much of it the line has room for.
  QString Text() const;
  // The whole text one fact a line, as the tooltip and the overview's header give it.
  QString Facts() const;
  bool Warning() const { return warning_; }

 signals:
  void Clicked();
  // The whole text changed: its facts, one a line (Facts()).
  void FactsChanged(const QString& facts);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Show();

  QLabel* icon_ = nullptr;
  ElidedLabel* text_ = nullptr;
  QString summary_;
  QString note_;
  bool warning_ = false;
  bool stale_ = false;
};

}  // namespace vantrel::ui
