#pragma once
// One unit's source as the analyses see it: its lines after normalisation, the comment state
// at each line's start and end, and the routines the listing gives it with their start lines.
// Many of them can be analysed against one set of listing tables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "support/errors.h"
#include "support/string_list.h"
#include "support/text_file.h"

namespace vantrel {

// Comment state of each character of a line and, last, the state after it:
// 0 code, 1 inside a brace comment, 2 inside a parenthesis-star comment.
using CommentState = std::uint8_t;
using TLineComments = std::vector<CommentState>;

struct LineStatesEntry {
  CommentState StartState = 0;
  CommentState EndState = 0;
  friend bool operator==(const LineStatesEntry&, const LineStatesEntry&) = default;
};

// A unit's file as a build reads it, once, whoever asks for it: its lines with the blank lines
// at the top and the bottom taken off, or why it could not be read.
struct UnitSource {
  std::string Path;
  StringList Lines;
  // How many blank lines the load removed from the top: Lines[i] is line i + 1 +
  // LeadingBlankLines of the file on disk. Every line number shown comes from this one count.
  std::size_t LeadingBlankLines = 0;
  std::optional<Failure> Error;
  // How the file's bytes became its lines; Nul: a NUL byte ended them there.
  TextFacts Facts;
  // The read was stopped before its second attempt: the file says nothing yet.
  bool Stopped = false;
};

struct UnitState {
  // The unit's path; its base name picks the unit's routines and variables out of the tables.
  std::string UnitFile;
  StringList SourceLines;
  std::vector<LineStatesEntry> LineStates;
  bool IsProgramFile = false;
  bool IsUnitFile = false;
  // The unit's routines in display order and, at the same index, the 0-based source line
  // where each one's analysis starts.
  StringList UnitRoutines;
  std::vector<std::uint32_t> UnitRoutineStarts;
  // The start of "main" is the line the listing names (1-based, in the file on disk) rather
  // than an index into SourceLines.
  bool MainStartFromListing = false;
  // How many blank lines the load removed from the top of the file: SourceLines[i] is line
  // i + 1 + LeadingBlankLines of the file on disk.
  std::size_t LeadingBlankLines = 0;
};

}  // namespace vantrel
