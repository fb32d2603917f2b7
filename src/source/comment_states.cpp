#include "source/comment_states.h"

#include <cstdint>

#include "support/errors.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

constexpr CommentState kCode = 0;
constexpr CommentState kBrace = 1;
constexpr CommentState kParenStar = 2;

// The comment machine. Runs the steps for positions 1..last (1-based, last <= line length)
// and reports each entry through mark(index, state); an entry may be reported twice, the
// later report wins. Returns the state after the last step run.
template <class Mark>
CommentState RunCommentMachine(std::string_view line, CommentState start, std::size_t last,
                               Mark mark) {
  const std::size_t n = line.size();
  CommentState st = start;
  std::size_t i = 1;
  while (i <= last) {
    mark(i - 1, st);
    const char c = line[i - 1];
    if (st == kCode) {
      if (c == '{') {
        st = kBrace;
        mark(i - 1, kBrace);
      } else if (c == '(' && i < n && line[i] == '*') {
        // Both characters of "(*" belong to the comment; the "*" is not read again, so "(*)"
        // opens a comment without closing it.
        st = kParenStar;
        mark(i - 1, kParenStar);
        mark(i, kParenStar);
        ++i;
      }
    } else if (st == kBrace) {
      if (c == '}') st = kCode;
    } else if (st == kParenStar) {
      if (c == '*' && i < n && line[i] == ')') {
        mark(i, kParenStar);
        st = kCode;
        ++i;
      }
    }
    ++i;
  }
  return st;
}

}  // namespace

TLineComments LineCommentStates(std::string_view line, CommentState start) {
  TLineComments states(line.size() + 1, start);
  const CommentState final =
      RunCommentMachine(line, start, line.size(),
                        [&states](std::size_t index, CommentState st) { states[index] = st; });
  states[line.size()] = final;
  return states;
}

CommentState CommentStateAt(std::string_view line, CommentState start, std::size_t entry) {
  if (entry >= line.size()) {
    return RunCommentMachine(line, start, line.size(), [](std::size_t, CommentState) {});
  }
  // Entry k is last written by the step at position k + 1 (or by the step at k when it takes
  // two characters), so the machine can stop after position k + 1.
  CommentState result = start;
  RunCommentMachine(line, start, entry + 1, [&result, entry](std::size_t index, CommentState st) {
    if (index == entry) result = st;
  });
  return result;
}

CommentState LineStartState(const UnitState& unit, std::size_t lineIndex) {
  if (lineIndex >= unit.LineStates.size()) throw RangeError();
  return unit.LineStates[lineIndex].StartState;
}

void ComputeLineStates(UnitState& unit) {
  const std::size_t count = unit.SourceLines.Count();
  unit.LineStates.assign(count, LineStatesEntry{});
  CommentState st = kCode;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view line = unit.SourceLines[i];
    unit.LineStates[i].StartState = st;
    st = CommentStateAt(line, st, line.size());
    unit.LineStates[i].EndState = st;
  }
}

bool IsCommentLine(const UnitState& unit, std::size_t lineIndex) {
  const std::string_view t = TrimView(unit.SourceLines.Get(lineIndex));
  if (t.empty()) return false;
  if (StartsWith(t, "//")) return true;
  return CommentStateAt(t, LineStartState(unit, lineIndex), 0) != kCode;
}

std::string StripComments(std::string_view line) { return StripComments(line, kCode); }

std::string StripComments(std::string_view line, CommentState start) {
  if (TrimView(line).empty()) return {};
  const TLineComments states = LineCommentStates(line, start);
  std::string kept;
  kept.reserve(line.size());
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (states[k] == kCode) kept += line[k];
  }
  // The "//" test sees only what is left, so "/{x}/" joins into a line comment.
  const std::size_t slashes = kept.find("//");
  if (slashes != std::string::npos) kept.resize(slashes);
  return Trim(kept);
}

std::string RemoveSpaceBeforeSemicolon(const UnitState& unit, std::size_t lineIndex) {
  const std::string_view line = unit.SourceLines.Get(lineIndex);
  if (line.empty()) return std::string();
  const CommentState start = LineStartState(unit, lineIndex);
  if (line.find(" ;") == std::string_view::npos) return std::string(line);
  // Dropping a blank before ";" makes or breaks no comment opener or closer ("(*", "*)", "{",
  // "}" hold no ";" and no blank), so every character keeps the state it has in the line as
  // given, and one pass over that line decides each run of blanks before a ";": in code the
  // run goes; the first run in a comment ends the work and the rest stays as it is.
  const TLineComments states = LineCommentStates(line, start);
  const std::size_t n = line.size();
  std::string result(n, ' ');
  std::size_t kept = 0;
  std::size_t i = 0;
  while (i < n) {
    if (line[i] != ' ') {
      result[kept++] = line[i++];
      continue;
    }
    std::size_t after = i + 1;
    while (after < n && line[after] == ' ') ++after;
    if (after < n && line[after] == ';') {
      // A run of blanks lies wholly in code or wholly in one comment.
      if (states[after - 1] != kCode) break;
    } else {
      kept += after - i;  // the result is blanks already
    }
    i = after;
  }
  result.resize(kept);
  result.append(line, i, std::string::npos);
  return result;
}

std::string BlankStringLiterals(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  // Each literal, quotes included, becomes one blank. The quote positions are counted in the
  // text as rewritten so far and are 16-bit values: a quote beyond 65535 is a range error.
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = line.find('\'', from);
    if (open == std::string_view::npos) break;
    CheckedU16(text.size() + (open - from) + 1);
    const std::size_t close = line.find('\'', open + 1);
    if (close == std::string_view::npos) break;
    CheckedU16(text.size() + (close - from) + 1);
    text.append(line.substr(from, open - from));
    text += ' ';
    from = close + 1;
  }
  text.append(line.substr(from));
  return text;
}

}  // namespace vantrel
