/*
 * Compares, searches, cuts and trims byte strings, and trims or sorts a StringList in place. Case
 * folding goes through UpperChar one byte at a time, so a text keeps its length. Both ordered
 * comparisons share CompareMapped, SplitAt cuts where SearchFrom finds the separator, and
 * SortStringList hands CompareUpper to QuickSort. Nothing is kept between calls; only the number
 * test depends on outside state, the C locale.
 */
#include "support/tuv_strings.h"

#include <array>
#include <clocale>
#include <cstring>

namespace vantrel {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

std::size_t Pos(std::string_view needle, std::string_view text) {
  // find would report an empty needle at index 0, which would come out here as position 1.
  if (needle.empty()) return 0;
  const std::size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

namespace {

template <class Map>
int CompareMapped(std::string_view a, std::string_view b, Map map) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes from 128 up must sort after ASCII; where plain char is signed they would compare as
    // negative and come first.
    const auto ca = static_cast<unsigned char>(map(a[i]));
    const auto cb = static_cast<unsigned char>(map(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CompareBytes(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, [](char c) { return c; });
}

int CompareUpper(std::string_view a, std::string_view b) { return CompareMapped(a, b, UpperChar); }

bool EqualsUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

std::string StripQuotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

namespace {

bool IsBlankLine(std::string_view line) { return TrimView(line).empty(); }

void ReverseList(StringList& list) {
  const std::size_t count = list.Count();
  for (std::size_t i = 0; i < count / 2; ++i) list.Exchange(i, count - 1 - i);
}

void DropTrailingBlankLines(StringList& list) {
  while (!list.Empty() && IsBlankLine(list[list.Count() - 1])) list.Delete(list.Count() - 1);
}

}  // namespace

void TrimLines(StringList& list, std::uint8_t flags) {
  if (list.Empty()) return;
  list.BeginUpdate();
  if (flags & DropLeadingBlank) {
    // Leading blank lines are turned into trailing ones, dropped there, and the order restored:
    // {"", a, b} becomes {b, a, ""}, then {b, a}, then {a, b}.
    ReverseList(list);
    DropTrailingBlankLines(list);
    ReverseList(list);
  }
  if (flags & DropTrailingBlank) DropTrailingBlankLines(list);
  if (flags & DropAllBlank) {
    // Going down from the end, a Delete moves only lines already checked, so no line is skipped.
    for (std::size_t i = list.Count(); i-- > 0;) {
      if (IsBlankLine(list[i])) list.Delete(i);
    }
  }
  if (flags & (TrimEach | TrimLeftEach | TrimRightEach)) {
    for (std::size_t i = 0; i < list.Count(); ++i) {
      std::string_view line = list[i];
      if (flags & TrimEach) {
        line = TrimView(line);
      } else {
        if (flags & TrimLeftEach) line = TrimLeftView(line);
        if (flags & TrimRightEach) line = TrimRightView(line);
      }
      // Trimming only shortens, so an equal size means the line is unchanged and need not be
      // stored.
      if (line.size() != list[i].size()) list.Put(i, line);
    }
  }
  list.EndUpdate();
}

std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view separator) {
  const std::size_t p = SearchFrom(separator, text, 1);
  if (p == 0) return {};
  // With "a=b" and "=", p is 2: the first part is substr(0, 1) and the second starts at index 2,
  // past the separator.
  return {std::string(text.substr(0, p - 1)), std::string(text.substr(p - 1 + separator.size()))};
}

std::string CopyRange(std::string_view text, std::size_t from, std::size_t to) {
  if (from == 0) from = 1;
  if (from > text.size() || to < from) return {};
  // For from 2 and to 4 this takes 3 characters at index 1; substr cuts a count that runs past the
  // end.
  return std::string(text.substr(from - 1, to - from + 1));
}

std::string DeleteRange(std::string_view text, std::size_t from, std::size_t to) {
  std::string result(text);
  if (from < 1 || from > text.size() || to < from) return result;
  result.erase(from - 1, to - from + 1);
  return result;
}

std::size_t SearchFrom(std::string_view pattern, std::string_view text, std::size_t start) {
  const std::size_t m = pattern.size();
  const std::size_t n = text.size();
  if (start == 0) start = 1;
  if (m == 0 || n < m || start > n) return 0;
  if (m == 1) {
    const char wanted = pattern[0];
    for (std::size_t pos = start; pos <= n; ++pos) {
      if (text[pos - 1] == wanted) return pos;
    }
    return 0;
  }
  // How far the pattern may move, by the text byte under its last position; m for a byte not found
  // in positions 1 to m-1. For "abcab" that is 1 for a, 2 for c, 3 for b and 5 for others.
  // Entering position m would give a shift of 0, and the search could stand still.
  std::array<std::size_t, 256> shift;
  shift.fill(m);
  // Pattern[1..m-1]: the rightmost occurrence decides the shift; position m is not entered.
  for (std::size_t i = m - 1; i >= 1; --i) {
    auto& entry = shift[static_cast<unsigned char>(pattern[i - 1])];
    if (entry == m) entry = m - i;
  }
  const std::size_t last = n - m + 1;
  std::size_t pos = start;
  while (pos <= last) {
    std::size_t k = m;
    while (k >= 1 && pattern[k - 1] == text[pos + k - 2]) --k;
    if (k == 0) return pos;
    pos += shift[static_cast<unsigned char>(text[pos + m - 2])];
  }
  return 0;
}

namespace {

char DecimalSeparator() {
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0') {
    return '.';
  }
  return conv->decimal_point[0];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumber(std::string_view text) {
  const std::string_view t = TrimView(text);
  if (t.empty()) return false;
  // The separator is not accepted in first place: with a point as separator "5.0" passes and ".5"
  // does not.
  if (!(t[0] == '+' || t[0] == '-' || IsDigit(t[0]))) return false;
  const char separator = DecimalSeparator();
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (!IsDigit(t[i]) && t[i] != separator) return false;
  }
  return true;
}

void SortStringList(StringList& list) {
  if (list.Count() < 2) return;
  // The comparisons read through this reference while the sort runs, so it must show each Exchange
  // at once.
  const std::vector<std::string_view>& lines = list.Views();
  QuickSort(
      0, static_cast<std::int64_t>(lines.size()) - 1,
      [&lines](std::int64_t a, std::int64_t b) {
        if (a == b) return 0;
        return CompareUpper(lines[static_cast<std::size_t>(a)], lines[static_cast<std::size_t>(b)]);
      },
      [&list](std::int64_t a, std::int64_t b) {
        // QuickSort also calls this when its two scans have met on one index.
        if (a != b) list.Exchange(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
      });
}

void UpperInto(std::string_view text, std::string& target) {
  target.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) target[i] = UpperChar(text[i]);
}

}  // namespace vantrel
