#include "source/comment_states.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source_test_support.h"
#include "support/errors.h"
#include "testing/plain_line_rules.h"

namespace vantrel {
namespace {

using testing::WorkModel;

using testing::ModelWithLines;

// The states written as digits, one per character and the final one last.
std::string Digits(const TLineComments& states) {
  std::string digits;
  for (CommentState st : states) digits += static_cast<char>('0' + st);
  return digits;
}

struct StatesCase {
  const char* line;
  CommentState start;
  const char* states;
};

class LineCommentStatesTest : public ::testing::TestWithParam<StatesCase> {};

TEST_P(LineCommentStatesTest, MarksEveryCharacterAndTheStateAfter) {
  const StatesCase& c = GetParam();
  EXPECT_EQ(Digits(LineCommentStates(c.line, c.start)), c.states);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCommentStatesTest,
    ::testing::Values(StatesCase{"", 0, "0"}, StatesCase{"", 2, "2"},
                      // Opening and closing characters belong to the comment.
                      StatesCase{"{}", 0, "110"}, StatesCase{"(**)", 0, "22220"},
                      StatesCase{"a(*b*)c", 0, "02222200"}, StatesCase{"a{b}c", 0, "011100"},
                      // "(*)" opens and does not close.
                      StatesCase{"(*)", 0, "2222"}, StatesCase{"(**", 0, "2222"},
                      // Each kind ignores the other's markers.
                      StatesCase{"{ (* }", 0, "1111110"}, StatesCase{"(* } *)", 0, "22222220"},
                      StatesCase{"{(*", 0, "1111"}, StatesCase{"(*{*)", 0, "222220"},
                      // Closers in code mean nothing; a "(" at the line end never opens.
                      StatesCase{"a}b*)", 0, "000000"}, StatesCase{"x(", 0, "000"},
                      // Lines that start inside a comment.
                      StatesCase{"*) y", 2, "22000"}, StatesCase{"} x", 1, "1000"},
                      StatesCase{"(*(*", 0, "22222"},
                      // "//" is ordinary text: the brace after it opens a comment.
                      StatesCase{"x := 1; // see {note", 0, "000000000000000111111"}));

TEST(CommentStateAtTest, AgreesWithTheWholeArrayOnRandomLines) {
  std::mt19937 random(7);
  const std::string alphabet = "{}()*/ a";
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
    const auto start = static_cast<CommentState>(random() % 3);
    const TLineComments states = LineCommentStates(line, start);
    for (std::size_t entry = 0; entry < states.size(); ++entry) {
      ASSERT_EQ(CommentStateAt(line, start, entry), states[entry])
          << "line \"" << line << "\" from " << int{start} << ", entry " << entry;
    }
  }
}

TEST(ComputeLineStatesTest, EachLineStartsWhereThePreviousEnded) {
  const WorkModel model =
      ModelWithLines({"x := 1; { start", "middle", "end } y := 2; (* open", "*) z", "w // {", ""});
  const std::vector<LineStatesEntry> expected = {{0, 1}, {1, 1}, {1, 2}, {2, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(model.Unit.LineStates, expected);
}

TEST(ComputeLineStatesTest, NoLinesGiveNoStates) {
  WorkModel model;
  model.Unit.LineStates = {{1, 1}};
  ComputeLineStates(model.Unit);
  EXPECT_TRUE(model.Unit.LineStates.empty());
}

TEST(IsCommentLineTest, ClassifiesEachLineOfAUnit) {
  const std::vector<std::pair<std::string, bool>> lines = {
      {"// note", true},
      {"   // indented note", true},
      {"{ c } x := 1;", true},  // starts with a comment, code after it
      {"(*x*)", true},
      {"(x)", false},
      {"x := 1; // c", false},
      {"y := 2; (* x *)", false},
      {"   ", false},
      {"", false},
      {"(* open", true},
      {"*) y := 2;", true},  // starts inside the comment, even though code follows
      {"z := 3; { open", false},
      {"still inside", true},
      {"   } w := 4;", true},
      {"w := 5;", false},
  };
  std::vector<std::string> text;
  for (const auto& [line, comment] : lines) text.push_back(line);
  const WorkModel model = ModelWithLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(IsCommentLine(model.Unit, i), lines[i].second)
        << "line " << i << ": " << lines[i].first;
  }
}

TEST(IsCommentLineTest, LineWithoutStatesIsARangeError) {
  WorkModel model = ModelWithLines({"x := 1;"});
  model.Unit.LineStates.clear();
  EXPECT_THROW(IsCommentLine(model.Unit, 0), RangeError);
  EXPECT_THROW(IsCommentLine(model.Unit, 1), RangeError);
}

struct StripCase {
  const char* line;
  const char* stripped;
};

class StripCommentsTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripCommentsTest, KeepsTheCodePartTrimmed) {
  EXPECT_EQ(StripComments(GetParam().line), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripCommentsTest,
    ::testing::Values(StripCase{"a := 1; { c } b", "a := 1;  b"},
                      StripCase{"x := 1; // note", "x := 1;"},
                      // The slashes around a removed comment join into a line comment.
                      StripCase{"a /{x}/ b", "a"}, StripCase{"   ", ""},
                      StripCase{"(* c *) x", "x"}, StripCase{"x (* open", "x"},
                      StripCase{"x{a}{b}y", "xy"}, StripCase{"} x", "} x"},
                      // Literals are not recognised: a "//" inside one cuts the line.
                      StripCase{"s := '//'; y", "s := '"}));

struct SemicolonCase {
  std::vector<std::string> lines;
  std::size_t index;
  const char* result;
};

class RemoveSpaceBeforeSemicolonTest : public ::testing::TestWithParam<SemicolonCase> {};

TEST_P(RemoveSpaceBeforeSemicolonTest, RemovesBlanksBeforeSemicolonsInCode) {
  const SemicolonCase& c = GetParam();
  const WorkModel model = ModelWithLines(c.lines);
  EXPECT_EQ(RemoveSpaceBeforeSemicolon(model.Unit, c.index), c.result);
  EXPECT_EQ(model.Unit.SourceLines[c.index], c.lines[c.index]) << "the line itself stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveSpaceBeforeSemicolonTest,
    ::testing::Values(SemicolonCase{{"x := 1   ;"}, 0, "x := 1;"},
                      SemicolonCase{{"a ; b ;"}, 0, "a; b;"}, SemicolonCase{{""}, 0, ""},
                      // The first " ;" in a comment ends the loop, later pairs in code stay.
                      SemicolonCase{{"x { a ; } ;"}, 0, "x { a ; } ;"},
                      SemicolonCase{{"x ;{ y ;} z ;"}, 0, "x;{ y ;} z ;"},
                      // The blank inside a literal goes too.
                      SemicolonCase{{"s := ' ;' ;"}, 0, "s := ';';"},
                      // The line's start state comes from the line before.
                      SemicolonCase{{"{ open", "a ; } b ;"}, 1, "a ; } b ;"},
                      SemicolonCase{{"{ open }", "a ; } b ;"}, 1, "a; } b;"}));

struct LiteralCase {
  const char* line;
  const char* result;
};

class BlankStringLiteralsTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(BlankStringLiteralsTest, EachLiteralBecomesOneBlank) {
  EXPECT_EQ(BlankStringLiterals(GetParam().line), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankStringLiteralsTest,
                         ::testing::Values(LiteralCase{"s := 'abc';", "s :=  ;"},
                                           LiteralCase{"''", " "},
                                           LiteralCase{"x := 'abc", "x := 'abc"},
                                           // A doubled quote ends one literal, starts another.
                                           LiteralCase{"'it''s'", "  "},
                                           LiteralCase{"'a' + 'b' + 'c", "  +   + 'c"},
                                           LiteralCase{"#39'x'\"y\"", "#39 \"y\""},
                                           LiteralCase{"no quotes", "no quotes"}));

TEST(BlankStringLiteralsTest, QuotePositionsAreSixteenBit) {
  const std::string fits = std::string(65533, 'x') + "''";  // quotes at 65534 and 65535
  EXPECT_EQ(BlankStringLiterals(fits), std::string(65533, 'x') + " ");
  EXPECT_THROW(BlankStringLiterals(std::string(65534, 'x') + "'ab'"), RangeError);
  EXPECT_THROW(BlankStringLiterals(std::string(65535, 'x') + "'"), RangeError);
  // An unpaired quote within the limit is left alone.
  EXPECT_EQ(BlankStringLiterals(std::string(65534, 'x') + "'"), std::string(65534, 'x') + "'");
}

// The single passes against the step-by-step rules: many short lines of the characters that
// matter, then long lines whose quotes straddle the 16-bit limit.
struct Outcome {
  std::string text;
  bool rangeError = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <class Rule>
Outcome RunRule(Rule rule) {
  try {
    return {rule(), false};
  } catch (const RangeError&) {
    return {"", true};
  }
}

std::string RandomLine(std::mt19937& random, std::size_t length) {
  static const std::string alphabet = " ;'{}()*x";
  std::string line;
  for (std::size_t k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];
  return line;
}

TEST(SinglePassNormalisation, AgreesWithTheStepByStepRulesOnGeneratedLines) {
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    const std::string before = RandomLine(random, random() % 6);
    const std::string line = RandomLine(random, random() % 24);
    const WorkModel model = ModelWithLines({before, line});
    ASSERT_EQ(RemoveSpaceBeforeSemicolon(model.Unit, 1),
              plain::RemoveSpaceBeforeSemicolon(model, 1))
        << "line \"" << line << "\" after \"" << before << "\"";
    ASSERT_EQ(BlankStringLiterals(line), plain::BlankStringLiterals(line))
        << "line \"" << line << "\"";
  }
}

TEST(SinglePassNormalisation, QuotesAroundTheLimitFailAsTheStepByStepRule) {
  std::mt19937 random(65535);
  for (int round = 0; round < 300; ++round) {
    // Literals before the long run shift the later quotes back under the limit.
    std::string line = RandomLine(random, random() % 12);
    line += std::string(65500 + random() % 40, 'x');
    line += RandomLine(random, random() % 40);
    const Outcome fast = RunRule([&] { return BlankStringLiterals(line); });
    const Outcome stepByStep = RunRule([&] { return plain::BlankStringLiterals(line); });
    ASSERT_EQ(fast, stepByStep) << "round " << round;
  }
}

TEST(SinglePassNormalisation, LongLinesOfThePatterns) {
  std::string semicolons;
  for (int k = 0; k < 2000; ++k) semicolons += " ;";
  EXPECT_EQ(RemoveSpaceBeforeSemicolon(ModelWithLines({semicolons}).Unit, 0),
            std::string(2000, ';'));
  // Within a comment from the start: nothing goes.
  EXPECT_EQ(RemoveSpaceBeforeSemicolon(ModelWithLines({"{" + semicolons}).Unit, 0),
            "{" + semicolons);
  // Quote positions count in the text as rewritten: 20,000 literals of 3 characters put the
  // last quote at 79,999 as written but at 39,999 once the literals before it are blanks.
  std::string literals;
  std::string blanked;
  for (int k = 0; k < 20000; ++k) {
    literals += "'a'+";
    blanked += " +";
  }
  EXPECT_EQ(BlankStringLiterals(literals), blanked);
  EXPECT_THROW(BlankStringLiterals(literals + literals), RangeError);
}

}  // namespace
}  // namespace vantrel
