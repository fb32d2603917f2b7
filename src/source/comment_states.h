#pragma once
// Comment states of the unit's lines and the line normalisations built on them.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/unit_state.h"

namespace vantrel {

// One state per character and a final one for the state after the line.
TLineComments LineCommentStates(std::string_view line, CommentState start);

// Entry `entry` (0-based; the line's length gives the final state) of LineCommentStates,
// without building the whole array: the machine stops once that entry is settled.
CommentState CommentStateAt(std::string_view line, CommentState start, std::size_t entry);

// StartState of unit.LineStates[lineIndex]; an index beyond LineStates is a range error.
CommentState LineStartState(const UnitState& unit, std::size_t lineIndex);

// Replaces unit.LineStates from unit.SourceLines.
void ComputeLineStates(UnitState& unit);

bool IsCommentLine(const UnitState& unit, std::size_t lineIndex);
std::string StripComments(std::string_view line);
// The same for a line that starts in the given comment state: "*) unit X;" inside a block
// comment keeps "unit X;".
std::string StripComments(std::string_view line, CommentState start);
std::string RemoveSpaceBeforeSemicolon(const UnitState& unit, std::size_t lineIndex);
std::string BlankStringLiterals(std::string_view line);

}  // namespace vantrel
