/*
 * Answers small questions about single source lines: whether one is a comment, where a word
 * stands, and what is left without comments, string literals or blanks before a semicolon. The
 * functions don't call each other and change nothing in the model. Those that take a line index
 * start from the comment state recorded for that line, so LineStates must be filled beforehand.
 */
#pragma once
// The line rules of the source analysis written out step by step: whole comment-state arrays,
// upper-cased copies, one blank deleted and one literal replaced at a time. Slow, but each step
// reads as the rule it follows; the source fuzz target holds the analysis's own versions to these.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/analysis_model.h"
#include "source/comment_states.h"
#include "source/word_matching.h"
#include "support/errors.h"
#include "support/tuv_strings.h"

namespace vantrel::plain {

inline bool IsCommentLine(const AnalysisModel& model, std::size_t i) {
  const std::string t = Trim(model.Unit.SourceLines.Get(i));
  if (t.empty()) return false;
  if (Pos("//", t) == 1) return true;
  return LineCommentStates(t, model.Unit.LineStates.at(i).StartState)[0] != 0;
}

// Starts outside any comment, whatever the lines before it left open. The "//" is searched in the
// kept text, so one inside a removed comment cuts nothing.
inline std::string StripComments(std::string_view line) {
  if (Trim(line).empty()) return "";
  const TLineComments states = LineCommentStates(line, 0);
  std::string kept;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (states[k] == 0) kept += line[k];
  }
  const std::size_t slashes = Pos("//", kept);
  if (slashes > 0) kept = kept.substr(0, slashes - 1);
  return Trim(kept);
}

inline std::string RemoveSpaceBeforeSemicolon(const AnalysisModel& model, std::size_t i) {
  std::string t(model.Unit.SourceLines.Get(i));
  if (t.empty()) return t;
  const CommentState start = model.Unit.LineStates.at(i).StartState;
  TLineComments states = LineCommentStates(t, start);
  std::size_t p = Pos(" ;", t);
  // Each pass deletes one blank, so "x   ;" takes three. The states are computed anew because the
  // deletion shifts them. The loop ends at the first " ;" inside a comment, leaving later ones as
  // they are.
  while (p > 0 && states[p - 1] == 0) {
    t.erase(p - 1, 1);
    p = Pos(" ;", t);
    states = LineCommentStates(t, start);
  }
  return t;
}

// Returns the position in the trimmed line, counted from 1, or 0. Only the first occurrence is
// judged: if it fails a test, a later one is not tried. In "  x := End;" the word "end" is found
// at 6.
inline std::size_t FindWord(const AnalysisModel& model, std::size_t i, std::string_view word,
                            const CharSet& before, const CharSet& after) {
  const std::string l = UpperCase(Trim(model.Unit.SourceLines.Get(i)));
  const std::size_t n = l.size();
  const std::size_t s = Pos("//", l);
  const TLineComments states = LineCommentStates(l, model.Unit.LineStates.at(i).StartState);
  const std::string w = UpperCase(Trim(word));
  const std::size_t m = w.size();
  const std::size_t p = Pos(w, l);
  if (p == 0) return 0;
  if (states[p - 1] != 0) return 0;
  if (p > 1 && !before.Contains(l[p - 2])) return 0;
  if (p + m - 1 < n && !after.Contains(l[p + m - 1])) return 0;
  if (s > 0 && s <= p) return 0;
  // Any quote before the word rejects it, even if that literal is already closed.
  const std::size_t quote = Pos("'", l);
  if (quote > 0 && quote <= p) return 0;
  return CheckedU16(p);
}

// Each quoted pair shrinks to one blank, so "a('x','y')" becomes "a( , )" and positions no longer
// match the original line. A quote without a partner stays.
inline std::string BlankStringLiterals(std::string_view line) {
  std::string text(line);
  std::size_t q1 = CheckedU16(Pos("'", text));
  std::size_t q2 = q1 > 0 ? CheckedU16(SearchFrom("'", text, q1 + 1)) : 0;
  while (q1 > 0 && q2 > 0) {
    text = DeleteRange(text, q1, q2);
    text.insert(q1 - 1, 1, ' ');
    q1 = CheckedU16(Pos("'", text));
    q2 = q1 > 0 ? CheckedU16(SearchFrom("'", text, q1 + 1)) : 0;
  }
  return text;
}

}  // namespace vantrel::plain
