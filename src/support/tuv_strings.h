#pragma once
// Text helpers shared by the whole analysis. Texts are byte strings; positions are 1-based
// with 0 for "not found".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/string_list.h"

namespace vantrel {

// --- Small building blocks --------------------------------------------------------------

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Removes every character with a code at or below 32 at both ends. Inline: the listing's
// analysis trims each of its million lines more than once.
inline std::string_view TrimLeftView(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}
inline std::string_view TrimRightView(std::string_view text) {
  std::size_t last = text.size();
  while (last > 0 && IsBlank(text[last - 1])) --last;
  return text.substr(0, last);
}
inline std::string_view TrimView(std::string_view text) {
  return TrimRightView(TrimLeftView(text));
}
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// Only the letters a to z change.
std::string UpperCase(std::string_view text);
// Fills target with the ASCII upper-case form of text, reusing its storage.
void UpperInto(std::string_view text, std::string& target);

// 1-based position of the first occurrence of needle in text, 0 when absent or needle empty.
std::size_t Pos(std::string_view needle, std::string_view text);

inline bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Byte-wise unsigned comparison, a prefix first: -1, 0 or 1.
int CompareBytes(std::string_view a, std::string_view b);
// The same on the upper-case forms.
int CompareUpper(std::string_view a, std::string_view b);
// Equality of the upper-case forms.
bool EqualsUpper(std::string_view a, std::string_view b);

// --- TuvStrings -------------------------------------------------------------------------

// Removes every double quote at the start, then every double quote at the end.
std::string StripQuotes(std::string_view text);

enum TrimLinesFlags : std::uint8_t {
  TrimEach = 1,
  TrimLeftEach = 2,
  TrimRightEach = 4,
  DropLeadingBlank = 8,
  DropTrailingBlank = 16,
  DropAllBlank = 32,
};
void TrimLines(StringList& list, std::uint8_t flags);

// Splits at the first separator. Without one (or with an empty separator) both parts are empty.
std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view separator);

// Characters from..to, both included (from >= 1); empty when from lies beyond the end or to < from.
std::string CopyRange(std::string_view text, std::size_t from, std::size_t to);

// Text without the characters from..to; unchanged when from is outside the text or to < from.
std::string DeleteRange(std::string_view text, std::size_t from, std::size_t to);

// 1-based position of the first occurrence of pattern at or after start (>= 1), or 0.
// A Horspool search with its shift table on the stack.
std::size_t SearchFrom(std::string_view pattern, std::string_view text, std::size_t start);

// A sign or digit, then digits and decimal separators only (separator from the C locale).
bool IsNumber(std::string_view text);

// The quicksort every sorted list of the analysis goes through. It works on indexes through
// Compare(a, b) -> -1/0/1 and Exchange(a, b); the pivot is tracked by its index, so the
// sequence of exchanges (and with it the order of equal keys) is fixed. The recursion on the
// left part runs on an explicit stack so that a degenerate input cannot exhaust the thread's.
template <class Compare, class Exchange>
void QuickSort(std::int64_t low, std::int64_t high, Compare compare, Exchange exchange) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pending{{low, high}};
  while (!pending.empty()) {
    auto [L, R] = pending.back();
    pending.pop_back();
    for (;;) {
      std::int64_t I = L;
      std::int64_t J = R;
      std::int64_t P = (L + R) / 2;
      do {
        while (compare(I, P) < 0) ++I;
        while (compare(J, P) > 0) --J;
        if (I <= J) {
          exchange(I, J);
          if (P == I) {
            P = J;
          } else if (P == J) {
            P = I;
          }
          ++I;
          --J;
        }
      } while (I <= J);
      if (L < J) {
        // The left part is sorted first, then the loop goes on with L := I.
        if (I < R) pending.emplace_back(I, R);
        pending.emplace_back(L, J);
        break;
      }
      L = I;
      if (I >= R) break;
    }
  }
}

// Sorts in place by the upper-case forms, byte-wise, a prefix first.
void SortStringList(StringList& list);

}  // namespace vantrel
