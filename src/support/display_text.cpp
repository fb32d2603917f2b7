/*
 * Turns the bytes of files into UTF-8 for display, and makes that text harmless to a terminal's
 * state by spelling out control characters. ToDisplayUtf8 keeps valid UTF-8 and otherwise converts
 * the whole input as Latin-1, never a mixture. ToTerminalText passes that result through
 * AppendTerminalText in one piece, while callers with text in pieces carry `pending` from call to
 * call.
 */
#include "support/display_text.h"

namespace vantrel {

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    unsigned int codePoint = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 could only lead overlong forms of ASCII, so they are refused here and the
    // check after the loop needs no two-byte case.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      codePoint = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      codePoint = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      codePoint = c & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end is invalid: E2 82 alone has i = 0, extra = 2 and n = 2.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0u) != 0x80u) return false;
      codePoint = (codePoint << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000) ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // 0xE9 becomes C3 A9: its top two bits go into the lead byte, its low six into the second.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ToDisplayUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Latin1ToUtf8(bytes);
}

namespace {

void AppendEscaped(std::string& to, unsigned code) {
  constexpr char kHex[] = "0123456789abcdef";
  to += "\\x";
  to += kHex[(code >> 4) & 0xF];
  to += kHex[code & 0xF];
}

}  // namespace

void AppendTerminalText(std::string& to, std::string_view utf8, bool& pending, bool atEnd) {
  std::size_t i = 0;
  // An empty piece takes the else branch, which is how the final flush writes out a 0xC2 that was
  // kept back.
  if (pending) {
    pending = false;
    if (!utf8.empty() && static_cast<unsigned char>(utf8[0]) >= 0x80 &&
        static_cast<unsigned char>(utf8[0]) <= 0x9F) {
      AppendEscaped(to, static_cast<unsigned char>(utf8[0]));
      i = 1;
    } else {
      to += '\xC2';
    }
  }
  std::size_t run = i;  // start of the bytes that go out as they are
  for (; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) {
      to.append(utf8.substr(run, i - run));
      AppendEscaped(to, c);
      run = i + 1;
    } else if (c == 0xC2) {
      if (i + 1 == utf8.size()) {
        to.append(utf8.substr(run, i - run));
        run = i + 1;
        if (atEnd) {
          to += '\xC2';
        } else {
          pending = true;
        }
      } else if (const auto next = static_cast<unsigned char>(utf8[i + 1]);
                 next >= 0x80 && next <= 0x9F) {
        to.append(utf8.substr(run, i - run));
        AppendEscaped(to, next);
        // Both bytes are consumed, so C2 9B comes out as "\x9b" with no stray byte after it.
        ++i;
        run = i + 1;
      }
    }
  }
  to.append(utf8.substr(run));
}

std::string ToTerminalText(std::string_view bytes) {
  std::string text;
  bool pending = false;
  AppendTerminalText(text, ToDisplayUtf8(bytes), pending, true);
  return text;
}

}  // namespace vantrel
