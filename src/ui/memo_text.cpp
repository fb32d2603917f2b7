#include "ui/memo_text.h"

#include <utility>

namespace vantrel::ui {

namespace {

// Bytes and Qt positions of the character that starts at index i.
struct Step {
  std::size_t bytes;
  int units;
};

Step StepAt(const QString& text, qsizetype i) {
  const QChar c = text.at(i);
  if (c == QLatin1Char('\n')) return {2, 1};
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
    return {4, 2};
  }
  const char16_t u = c.unicode();
  if (u < 0x80) return {1, 1};
  if (u < 0x800) return {2, 1};
  // Other BMP characters, and a lone surrogate, which UTF-8 encodes as U+FFFD.
  return {3, 1};
}

}  // namespace

MemoText::MemoText(QString plainText) : plain_(std::move(plainText)) {
  QString crlf = plain_;
  crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray utf8 = crlf.toUtf8();
  bytes_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

int MemoText::QtPosition(std::size_t offset) const {
  std::size_t bytes = 0;
  qsizetype i = 0;
  while (i < plain_.size()) {
    const Step step = StepAt(plain_, i);
    if (bytes + step.bytes > offset) break;
    bytes += step.bytes;
    i += step.units;
  }
  return static_cast<int>(i);
}

std::size_t MemoText::Offset(int qtPosition) const {
  std::size_t bytes = 0;
  qsizetype i = 0;
  while (i < plain_.size() && i < qtPosition) {
    const Step step = StepAt(plain_, i);
    bytes += step.bytes;
    i += step.units;
  }
  return bytes;
}

}  // namespace vantrel::ui
