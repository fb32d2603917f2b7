/*
 * Keeps a summary, a note and two flags, and rebuilds the line from them after each change. The
 * setters store their part and end in Show, which composes the text, sets the tooltip, emits
 * FactsChanged and recolours the band. Facts are read back from the label, so Show fills the label
 * first.
 */
#include "ui/status_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>

#include "ui/widgets.h"

namespace vantrel::ui {

namespace {

constexpr const char* kStaleMark = "stale: ";
constexpr const char* kClickHint = "Click or F2: open the overview";
const QColor kWarningBackground(255, 224, 178);
const QColor kWarningText(128, 32, 0);

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QFrame(parent) {
  setGeometry(kGeometry);
  setFrameShape(QFrame::NoFrame);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->setSpacing(4);
  icon_ = Named(new QLabel(this), "StatusIcon");
  const int side = 16;
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
  icon_->setFixedSize(side, side);
  text_ = Named(new ElidedLabel(this), "StatusText");
  layout->addWidget(icon_);
  layout->addWidget(text_, 1);
  setAutoFillBackground(true);
  // Gives the empty line its tooltip and hides the icon; nothing can be connected to FactsChanged
  // yet.
  Show();
}

void StatusLine::SetSummary(const QString& text, bool warning) {
  summary_ = text;
  warning_ = warning;
  note_.clear();
  stale_ = false;
  Show();
}

void StatusLine::SetNote(const QString& note) {
  note_ = note;
  Show();
}

void StatusLine::SetStale(bool stale) {
  stale_ = stale;
  Show();
}

QString StatusLine::Text() const { return text_->FullText(); }

// A text of "A · B" comes back as A and B on two lines; an empty text stays empty.
QString StatusLine::Facts() const {
  return Text().split(QString::fromUtf8(kSeparator), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

void StatusLine::Show() {
  QString text = summary_;
  // Without a summary there is nothing to call stale, so the mark is left out.
  if (stale_ && !text.isEmpty()) text.prepend(QString::fromUtf8(kStaleMark));
  if (!note_.isEmpty())
    text += (text.isEmpty() ? QString() : QString::fromUtf8(kSeparator)) + note_;
  text_->SetFullText(text);
  const QString facts = Facts();
  setToolTip((facts.isEmpty() ? QString() : facts + QStringLiteral("\n\n")) +
             QString::fromUtf8(kClickHint));
  emit FactsChanged(facts);
  icon_->setVisible(warning_);
  // Starting from the parent's colours drops the warning colours of an earlier summary.
  QPalette colours = parentWidget() != nullptr ? parentWidget()->palette() : palette();
  if (warning_) {
    colours.setColor(QPalette::Window, kWarningBackground);
    colours.setColor(QPalette::WindowText, kWarningText);
  }
  setPalette(colours);
}

void StatusLine::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // A press that is dragged off the line before the release does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked();
}

}  // namespace vantrel::ui
