/*
 * Checks, with GoogleTest, how FindWord, IsReservedWord, ExtractIdentifiers and the name lookups
 * treat case, blanks, delimiters and length limits. The tables of FindWordCase, ExtractCase and
 * NameCase feed one parameterised test body apiece, so a new rule usually means a new row; plain
 * tests cover the limits and random input. Functions that must agree get the same input: the two
 * forms of ExtractIdentifiers, and the three name lookups. The tests share no state, since the
 * bodies build their own model or lists.
 */
#include "source/word_matching.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source_test_support.h"
#include "support/errors.h"

namespace vantrel {
namespace {

using testing::WorkModel;

using testing::ListOf;
using testing::ModelWithLines;

// The character sets of the system's FindWord calls.
enum class Sets { Heading, Directive, Begin, End };

// Gives the characters accepted directly before and directly after the word, in that order. The
// start and the end of the line are accepted as well. The empty first set of Heading therefore
// admits a word at the start of the line alone: "x; procedure Foo;" gives 0, while a bare
// "Procedure" gives 1.
std::pair<CharSet, CharSet> SetsOf(Sets sets) {
  switch (sets) {
    case Sets::Heading:
      return {CharSet{}, CharSet{' '}};
    case Sets::Directive:
      return {CharSet{' ', ';'}, CharSet{' ', ';'}};
    case Sets::Begin:
      return {CharSet{' '}, CharSet{' '}};
    // A semicolon ends this word but may not come before it, so "end;" gives 1 and "x:=1;end"
    // gives 0.
    case Sets::End:
      return {CharSet{' '}, CharSet{' ', '.', ';'}};
  }
  // Reached for a value outside the enumerators. The switch has no default, so a compiler can warn
  // about an enumerator added without a case.
  return {};
}

struct FindWordCase {
  std::vector<std::string> lines;  // the word is looked for on the last one
  const char* word;
  Sets sets;
  // Counted from 1 after the outer blanks of the line are trimmed, with 0 for no match: in "
  // PROCEDURE Foo;" the word is at 1, not 3.
  std::size_t position;
};

class FindWordTest : public ::testing::TestWithParam<FindWordCase> {};

TEST_P(FindWordTest, GivesThePositionInTheTrimmedLine) {
  const FindWordCase& c = GetParam();
  const WorkModel model = ModelWithLines(c.lines);
  const auto [before, after] = SetsOf(c.sets);
  // The line index counts from 0. A row needs at least one line, because size() - 1 would wrap on
  // an empty vector.
  EXPECT_EQ(FindWord(model.Unit, c.lines.size() - 1, c.word, before, after), c.position)
      << "line \"" << c.lines.back() << "\", word \"" << c.word << "\"";
}

// In "procedure Foo;forward;" the heading and its semicolon fill positions 1 to 14, so the
// directive is at 15. The word is trimmed too: " End " is found at 10, and an empty or blank word
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindWordTest,
    ::testing::Values(
        // Only the first occurrence is examined.
        FindWordCase{{"Send; end;"}, "End", Sets::End, 0},
        FindWordCase{{"procedure Foo;"}, "Procedure", Sets::Heading, 1},
        FindWordCase{{"  PROCEDURE Foo;"}, "Procedure", Sets::Heading, 1},
        FindWordCase{{"x; procedure Foo;"}, "Procedure", Sets::Heading, 0},
        FindWordCase{{"Procedure"}, "Procedure", Sets::Heading, 1},
        FindWordCase{{"ProcedureX;"}, "Procedure", Sets::Heading, 0},
        FindWordCase{{"procedure Foo; forward;"}, "forward", Sets::Directive, 16},
        FindWordCase{{"procedure Foo;forward;"}, "forward", Sets::Directive, 15},
        FindWordCase{{"procedure Foo; forwardx;"}, "forward", Sets::Directive, 0},
        FindWordCase{{"x := 1; { end }"}, "End", Sets::End, 0},
        FindWordCase{{"(*begin*) begin"}, "Begin", Sets::Begin, 0},
        // A quote or a "//" anywhere before the word hides it, also inside a comment.
        FindWordCase{{"s := 'a begin"}, "Begin", Sets::Begin, 0},
        FindWordCase{{"x := 1 // begin"}, "Begin", Sets::Begin, 0},
        FindWordCase{{"{ 'q' } begin"}, "Begin", Sets::Begin, 0},
        FindWordCase{{"begin s := 'x'"}, "Begin", Sets::Begin, 1},
        FindWordCase{{"if a then begin"}, "Begin", Sets::Begin, 11},
        FindWordCase{{"if a then BEGIN  "}, "begin", Sets::Begin, 11},
        FindWordCase{{"end."}, "End", Sets::End, 1}, FindWordCase{{"end;"}, "End", Sets::End, 1},
        FindWordCase{{"endx"}, "End", Sets::End, 0},
        FindWordCase{{"x:=1;end"}, "End", Sets::End, 0},
        FindWordCase{{"var x: byte;"}, "Var", Sets::Heading, 1},
        FindWordCase{{"  var"}, "Var", Sets::Heading, 1},
        FindWordCase{{"procedure P(var x: byte);"}, "Var", Sets::Heading, 0},
        FindWordCase{{"x := 1;"}, "", Sets::Begin, 0},
        FindWordCase{{"x := 1;"}, "   ", Sets::Begin, 0},
        FindWordCase{{"x  := 1; end"}, " End ", Sets::End, 10},
        // The start state of the line comes from the lines before it.
        FindWordCase{{"{ open", "x } begin"}, "Begin", Sets::Begin, 5},
        FindWordCase{{"{ open", "begin }"}, "Begin", Sets::Begin, 0}));

TEST(FindWordTest, PositionsAreSixteenBit) {
  const WorkModel model =
      ModelWithLines({std::string(65533, 'x') + " begin", std::string(65534, 'x') + " begin"});
  // 65533 letters and a blank put the word at 65535, the largest 16-bit value. One letter more
  // makes it 65536, which has to throw: cut to 16 bits it would be 0 and read as "not found".
  EXPECT_EQ(FindWord(model.Unit, 0, "Begin", CharSet{' '}, CharSet{' '}), 65535u);
  EXPECT_THROW(FindWord(model.Unit, 1, "Begin", CharSet{' '}, CharSet{' '}), RangeError);
}

TEST(IsReservedWordTest, IgnoresCaseButNotBlanks) {
  // Operators count as reserved words too.
  for (const char* word : {"BEGIN", "Begin", "begin", "Vdelay_Advanded_ms", "vdelay_advanded_ms",
                           ":=", "<>", "^", "string", "Delay_us", "result", "INC", "absolute"}) {
    EXPECT_TRUE(IsReservedWord(word)) << word;
  }
  for (const char* word : {" begin", "begin ", "beginx", "", "FARG", "Delay", "::", "main"}) {
    EXPECT_FALSE(IsReservedWord(word)) << word;
  }
}

struct ExtractCase {
  const char* text;
  std::vector<std::string> before;
  // The whole list after the call, with the entries of "before" still at its front.
  std::vector<std::string> after;
};

class ExtractIdentifiersTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractIdentifiersTest, AppendsNewIdentifiersInOrder) {
  const ExtractCase& c = GetParam();
  StringList list(c.before);
  ExtractIdentifiers(c.text, list);
  EXPECT_EQ(list.Lines(), c.after);

  // The keyed form gives the same list when the keys mirror the list.
  StringList keyed(c.before);
  // The keys start from the same entries as the list. Without them, a name that is already listed
  // would be appended again.
  ListLookupKeys keys(c.before.begin(), c.before.end());
  ExtractIdentifiers(c.text, keyed, keys);
  EXPECT_EQ(keyed.Lines(), c.after);
}

// Reserved words, numbers and quoted text are dropped. Repeats are found ignoring case and the
// first spelling stays, so "x1 _y X1 x1" gives "x1" and "_y".
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractIdentifiersTest,
    ::testing::Values(
        ExtractCase{"x := y + 1;", {}, {"x", "y"}},
        ExtractCase{"Foo(x, $FF, #13)", {}, {"Foo", "x"}}, ExtractCase{"a.b", {}, {"a", "b"}},
        ExtractCase{"X", {"x"}, {"x"}}, ExtractCase{"x1 _y X1 x1", {}, {"x1", "_y"}},
        ExtractCase{"  A=b;c  ", {}, {"A", "b", "c"}}, ExtractCase{"@p^.q[i]", {}, {"p", "q", "i"}},
        // A tab does not separate.
        ExtractCase{"a\tb", {}, {"a\tb"}}, ExtractCase{"begin x := Lo(y) end;", {}, {"x", "y"}},
        ExtractCase{"%101 + 'abc' + 3.5 + -2", {}, {}},
        // Braces are no delimiters: a comment left in the text is one token.
        ExtractCase{"{c} x", {}, {"{c}", "x"}},
        // The list's own lookup folds Latin-1 letters too.
        ExtractCase{"\xE9t\xE9 := \xC9T\xC9", {}, {"\xE9t\xE9"}}, ExtractCase{"", {"a"}, {"a"}}));

TEST(ExtractIdentifiersTest, TrimmedTextIsLimitedTo65533Characters) {
  StringList list;
  // The four outer blanks do not count: 65532 letters and the semicolon make exactly 65533.
  ExtractIdentifiers("  " + std::string(65532, 'a') + ";  ", list);
  EXPECT_EQ(list.Count(), 1u);

  StringList untouched;
  // This text has 65534 characters, one too many. The list stays empty although "x" comes first,
  // so a failing call must not leave a partial result.
  EXPECT_THROW(ExtractIdentifiers("x " + std::string(65532, 'a'), untouched), RangeError);
  EXPECT_TRUE(untouched.Empty());
}

TEST(ExtractIdentifiersTest, KeyedFormMatchesTheListLookupOnRandomTexts) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(3);
  const std::vector<std::string> words = {"a", "A", "b", "\xE9", "\xC9", "x1",  "1x", "$1", "begin",
                                          ";", " ", "(", ".",    "\t",   "'s'", "_",  "Lo", "{c}"};
  for (int round = 0; round < 300; ++round) {
    StringList plain;
    StringList keyed;
    // The keys live through all three calls of a round, so the keyed form has to record what it
    // appends; otherwise a later call would add repeats.
    ListLookupKeys keys;
    for (int call = 0; call < 3; ++call) {
      std::string text;
      // Pieces are joined without a separator, so neighbours such as "x1" and "a" fuse into one
      // token.
      for (int k = 0; k < 12; ++k) text += words[random() % words.size()];
      ExtractIdentifiers(text, plain);
      ExtractIdentifiers(text, keyed, keys);
    }
    ASSERT_EQ(plain.Lines(), keyed.Lines());
  }
}

struct NameCase {
  const char* name;
  std::vector<std::string> entries;
  // Counted from 0, the first match when several entries fit, or -1 for none.
  long index;
};

class NameLookupTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameLookupTest, ComparesTrimmedAsciiUpperCase) {
  const NameCase& c = GetParam();
  const StringList list(c.entries);
  EXPECT_EQ(IndexOfName(c.name, list), c.index);
  EXPECT_EQ(ContainsName(c.name, list), c.index >= 0);
  TProcedureList routines;
  // The second value is the same for every routine, so the name alone can decide the match.
  for (const std::string& entry : c.entries) routines.push_back({entry, "M"});
  EXPECT_EQ(IndexOfRoutine(c.name, routines), c.index);
}

// Both sides are trimmed, tabs included, so "MAIN" finds " main\t" and an empty name finds the
// blank entry at 1. A mere prefix such as "ma" does not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameLookupTest,
    ::testing::Values(NameCase{" main ", {"x", "Main"}, 1}, NameCase{"MAIN", {" main\t"}, 0},
                      NameCase{"main", {}, -1}, NameCase{"a", {"b", "A", "a"}, 1},
                      NameCase{"", {"x", "  "}, 1}, NameCase{"ma", {"main"}, -1},
                      // Only a to z change case here.
                      NameCase{"m\xE4in", {"M\xC4IN"}, -1}, NameCase{"m\xE4in", {"M\xE4IN"}, 0}));

}  // namespace
}  // namespace vantrel
