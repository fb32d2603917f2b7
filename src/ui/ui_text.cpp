/*
 * Converts between byte strings and QString by way of UTF-8, passing lengths explicitly so that a
 * zero byte does not end the text.
 */
#include "ui/ui_text.h"

#include "support/display_text.h"

namespace vantrel::ui {

QString ToDisplay(std::string_view bytes) {
  const std::string utf8 = ToDisplayUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromUserText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace vantrel::ui
