/*
 * Pins the exact results of the text helpers: trimming, cutting, searching, telling numbers and
 * sorting. Text positions count from 1, and a search gives 0 for no match. Most tests walk a local
 * table of cases and print the input when one fails; the search is also compared with
 * std::string::find on generated texts. For the string list sort, the order of entries that differ
 * only in case is fixed too, so another algorithm that sorts correctly can still fail.
 */
#include "support/tuv_strings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Only the run of quotes touching each end goes. A quote inside the text stays, and so does one
// behind a blank, which is why the case with spaces around the quoted x comes back unchanged.
TEST(StripQuotes, RemovesEveryQuoteAtEitherEndOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"\"\"", ""},       {"a\"b", "a\"b"},       {"\"C:\\P\\Blink.ppj\"", "C:\\P\\Blink.ppj"},
      {"\"\"x\"\"\"", "x"}, {" \"x\" ", " \"x\" "}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

StringList List(std::vector<std::string> lines) { return StringList(std::move(lines)); }

// Flags 24 takes the blank lines off both ends and keeps the empty one between "a" and "b", while
// DropAllBlank removes inner ones too. A line of only spaces or tabs counts as blank.
TEST(TrimLines, FlagsCombine) {
  const struct {
    std::vector<std::string> in;
    std::uint8_t flags;
    std::vector<std::string> out;
  } cases[] = {
      {{" ", "\t", ""}, 24, {}},
      {{"a", "b"}, 24, {"a", "b"}},
      {{"", " \t", "a", "", "b", "\t", ""}, 24, {"a", "", "b"}},
      {{"", "a", ""}, DropLeadingBlank, {"a", ""}},
      {{"", "a", ""}, DropTrailingBlank, {"", "a"}},
      {{"a", " ", "b", ""}, DropAllBlank, {"a", "b"}},
      {{" a ", "\tb\t"}, TrimEach, {"a", "b"}},
      {{" a ", "\tb\t"}, TrimLeftEach, {"a ", "b\t"}},
      {{" a ", "\tb\t"}, TrimRightEach, {" a", "\tb"}},
      {{" a ", "\tb\t"}, TrimEach | TrimLeftEach, {"a", "b"}},
      {{" a ", "\tb\t"}, TrimLeftEach | TrimRightEach, {"a", "b"}},
      {{" c", "b ", "a"}, 24, {" c", "b ", "a"}},
      {{}, 63, {}},
  };
  for (const auto& c : cases) {
    StringList list = List(c.in);
    TrimLines(list, c.flags);
    EXPECT_EQ(list.Lines(), c.out) << "flags " << int(c.flags);
    EXPECT_EQ(list.UpdateCount(), 0);
  }
}

// Without a separator in the text both halves are empty: "abc" cut at a comma does not come back
// as the first half. An empty separator counts as not found.
TEST(SplitAt, CutsAtFirstSeparator) {
  const struct {
    const char* text;
    const char* sep;
    const char* before;
    const char* after;
  } cases[] = {
      {"abc", ",", "", ""}, {"a,", ",", "a", ""},     {"a,b,c", ",", "a", "b,c"},
      {",b", ",", "", "b"}, {"a::b", "::", "a", "b"}, {"abc", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto [before, after] = SplitAt(c.text, c.sep);
    EXPECT_EQ(before, c.before) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
  }
}

// Both bounds are included, so 2 to 4 of "abcdef" is "bcd". A last position past the end is cut to
// the length, but deleting from position 0 changes nothing instead of starting at 1.
TEST(CopyRangeAndDeleteRange, HonourBounds) {
  EXPECT_EQ(CopyRange("abcdef", 2, 4), "bcd");
  EXPECT_EQ(CopyRange("abcdef", 5, 99), "ef");
  EXPECT_EQ(CopyRange("abcdef", 7, 9), "");
  EXPECT_EQ(CopyRange("abcdef", 4, 3), "");
  EXPECT_EQ(CopyRange("[]", 2, 1), "");

  EXPECT_EQ(DeleteRange("abcdef", 2, 4), "aef");
  EXPECT_EQ(DeleteRange("abcdef", 3, 99), "ab");
  EXPECT_EQ(DeleteRange("abcdef", 0, 2), "abcdef");
  EXPECT_EQ(DeleteRange("abcdef", 7, 8), "abcdef");
  EXPECT_EQ(DeleteRange("abcdef", 4, 3), "abcdef");
  EXPECT_EQ(DeleteRange("", 1, 1), "");
}

// The result is a position in the whole text, not a distance from the start: "b" in "abcb" from 3
// gives 4.
TEST(SearchFrom, FindsLeftmostOccurrenceAtOrAfterStart) {
  const struct {
    const char* pattern;
    const char* text;
    std::size_t start;
    std::size_t expected;
  } cases[] = {
      {"", "abc", 1, 0},
      {"abcd", "abc", 1, 0},
      {"a", "abc", 4, 0},
      {"b", "abcb", 2, 2},
      {"b", "abcb", 3, 4},
      {"aab", "aaab", 1, 2},
      {"ab", "abcab", 1, 1},
      {"ab", "abcab", 2, 4},
      {"ab", "abcab", 5, 0},
      {"abc", "xxabcxxabc", 4, 8},
      {"AB", "abcab", 1, 0},
      {"xyz", "xyxyxyz", 1, 5},
      {"needle", "haystack with a needle in it", 1, 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchFrom(c.pattern, c.text, c.start), c.expected)
        << c.pattern << " in " << c.text << " from " << c.start;
  }
}

TEST(SearchFrom, AgreesWithNaiveSearchOnGeneratedTexts) {
  unsigned seed = 7;
  auto next = [&seed] {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same texts on each run
    // and a failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text(next() % 30, 'a');
    // Three letters and patterns of one to four make partial matches frequent, where a search that
    // skips ahead could go wrong.
    for (char& ch : text) ch = static_cast<char>('a' + next() % 3);
    std::string pattern(1 + next() % 4, 'a');
    for (char& ch : pattern) ch = static_cast<char>('a' + next() % 3);
    // Starts run from 1 to 32 but texts have at most 29 characters, so starts past the end are
    // covered.
    const std::size_t start = 1 + next() % 32;
    std::size_t expected = 0;
    if (start <= text.size()) {
      const auto at = text.find(pattern, start - 1);
      expected = at == std::string::npos ? 0 : at + 1;
    }
    ASSERT_EQ(SearchFrom(pattern, text, start), expected) << pattern << " in " << text;
  }
}

// True does not promise a value that converts: a lone sign and "1..2" pass as well.
TEST(IsNumber, SignDigitsAndSeparators) {
  std::setlocale(LC_NUMERIC, "C");
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"12", true},  {" -3 ", true}, {"+", true},     {"1.5", true},   {"1..2", true},
      {"", false},   {"1e5", false}, {"0x1F", false}, {"12-3", false}, {"a1", false},
      {"  ", false}, {"-", true},    {"$FF", false},  {"1,5", false},  {"\t7\t", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumber(c.text), c.expected) << c.text;
}

// Keys compare in upper case, where '_' (0x5F) comes after 'Z' (0x5A). In lower case "_x" would
// come first.
TEST(SortStringList, UpperCaseByteOrderPrefixFirst) {
  StringList list(std::vector<std::string>{"_x", "ZZ", "abd", "abc", "ab", "B", "a1"});
  SortStringList(list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a1", "ab", "abc", "abd", "B", "ZZ", "_x"}));
}

TEST(SortStringList, EqualKeysFollowTheQuicksortsExchanges) {
  // Entries equal ignoring case end in the order the pivot-tracking quicksort leaves them.
  StringList list(std::vector<std::string>{"a", "A", "a"});
  SortStringList(list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "A", "a"}));
  // A stable sort would keep "b" before "B"; here the two equal entries change places.
  StringList two(std::vector<std::string>{"b", "B"});
  SortStringList(two);
  EXPECT_EQ(two.Lines(), (std::vector<std::string>{"B", "b"}));
}

TEST(QuickSort, SortsLargeAndDegenerateInputsWithoutDeepRecursion) {
  std::vector<int> values(200000);
  // Descending from 200000 to 1: one level of recursion per element could exhaust the stack.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(values.size() - i);
  QuickSort(
      0, static_cast<std::int64_t>(values.size()) - 1,
      [&](std::int64_t a, std::int64_t b) {
        const int x = values[static_cast<std::size_t>(a)];
        const int y = values[static_cast<std::size_t>(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
      },
      [&](std::int64_t a, std::int64_t b) {
        std::swap(values[static_cast<std::size_t>(a)], values[static_cast<std::size_t>(b)]);
      });
  for (std::size_t i = 1; i < values.size(); ++i) ASSERT_LE(values[i - 1], values[i]);
}

TEST(TextBasics, TrimUpperPosCompare) {
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  // The length is given because a string built from the bare literal would end at its first NUL
  // and be empty.
  EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(UpperCase("aZ_\xe4"), "AZ_\xe4");
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Pos("c", "abc"), 3u);
  EXPECT_LT(CompareBytes("Zeta", "_zeta"), 0);
  EXPECT_LT(CompareBytes("_zeta", "alpha"), 0);
  EXPECT_LT(CompareBytes("ab", "abc"), 0);
  // Bytes compare as unsigned; as a signed char 0xFF would be -1 and sort before 'a'.
  EXPECT_GT(CompareBytes("\xff", "a"), 0);
  EXPECT_EQ(CompareUpper("abc", "ABC"), 0);
  EXPECT_GT(CompareUpper("_x", "ZZ"), 0);
}

}  // namespace
}  // namespace vantrel
