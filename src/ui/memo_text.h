#pragma once
// The viewer's text as its search sees it: the lines joined by CR LF, as UTF-8 bytes. Offsets
// into these bytes are what the search counts; Qt's cursor counts one position per line break
// and per UTF-16 unit, so selections are mapped between the two.

#include <QString>
#include <cstddef>
#include <string>

namespace vantrel::ui {

class MemoText {
 public:
  // plainText as the text box returns it, lines separated by '\n'.
  explicit MemoText(QString plainText);

  const std::string& Bytes() const { return bytes_; }

  // The Qt cursor position of a 0-based byte offset. An offset inside a character or inside a
  // line break maps onto the start of it; one beyond the end onto the end.
  int QtPosition(std::size_t offset) const;

  // The byte offset of a Qt cursor position.
  std::size_t Offset(int qtPosition) const;

 private:
  QString plain_;
  std::string bytes_;
};

}  // namespace vantrel::ui
