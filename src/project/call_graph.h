#pragma once
// The compiler's caller table as a call graph: who calls whom, how deep each entry point's
// chain of calls goes, and where a routine calls itself again through its own chain.
//
// The table holds one routine name a line. A line at column 0 is a root ("main", or an
// interrupt entry); each callee stands one tab deeper than its caller, directly below it, and
// the tree is written out at every call site. The graph is built in one pass over the lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/name_table.h"
#include "support/string_list.h"

namespace vantrel {

// Names longer than this are cut, as the listing cuts the routine table's names.
inline constexpr std::size_t kMaxCallTableName = 255;
// A table that keeps going wrong is not worth a warning per line.
inline constexpr std::size_t kMaxCallTableWarnings = 100;
// Reported cycles beyond this add a warning only.
inline constexpr std::size_t kMaxReportedCycles = 100;

struct CallGraphRoutine {
  std::string Name;    // as the caller table first writes it
  std::string Module;  // from the routine table; empty when the routine table lacks the name
  bool Known = false;  // the routine table holds the name
  std::vector<std::uint32_t> Callers;  // indices into CallGraph::Routines, first-seen order
  std::vector<std::uint32_t> Callees;
};

struct CallRoot {
  std::uint32_t Routine = 0;  // index into CallGraph::Routines
  bool IsMain = false;        // every other root is an interrupt entry
  // Return-stack levels its deepest chain uses: the tab depth of its deepest line.
  std::uint32_t Depth = 0;
  std::vector<std::uint32_t> DeepestPath;  // the root first; the first chain that reaches Depth
  bool Recursive = false;                  // a routine of its tree appears in its own chain
};

struct CallGraph {
  // Set when the table's shape is too damaged to trust; everything else is then empty.
  std::optional<std::string> Error;
  std::vector<std::string> Warnings;       // lines that were accepted or skipped, and why
  std::vector<CallGraphRoutine> Routines;  // first-seen order
  std::vector<CallRoot> Roots;             // first-seen order; a repeated root is merged
  // Each cycle runs from a routine through its callees back to a call of that routine; the
  // routine is not repeated at the end.
  std::vector<std::vector<std::uint32_t>> Cycles;
  std::vector<std::uint32_t> UnknownNames;  // routines the routine table lacks

  // The routine of that name (ignoring case), or nothing.
  std::optional<std::uint32_t> Find(std::string_view name) const;

  NameMap<std::uint32_t> Index;  // upper-case name -> routine
};

// Builds the graph from the caller table's lines. Never throws for any content: a damaged
// table gives Error, a doubtful line a warning.
//   - a blank line, or a line of tabs only: skipped, with a warning;
//   - a NUL byte: the table ends before that line, with a warning;
//   - a name over 255 characters: cut to 255, with a warning;
//   - an indented line before the first root, a line more than one tab deeper than the line
//     before it, or a line indented with spaces: the table is rejected (Error).
// Blanks after a name are dropped. Names are compared ignoring case; modules come from the
// first routine table row of that name.
CallGraph BuildCallGraph(const StringList& callerTableLines, const TProcedureList& routineTable);

// The return-stack levels the program may need at worst: main's depth plus, for each interrupt
// root, its depth + 1 (the interrupt's own return address).
struct WorstCase {
  std::optional<std::uint32_t> Levels;  // nothing when recursion makes the depth unbounded
  bool HasMain = false;
};
WorstCase ComputeWorstCase(const CallGraph& graph);

// "main > A > B" from routine indices.
std::string JoinPath(const CallGraph& graph, const std::vector<std::uint32_t>& path,
                     std::string_view separator = " > ");

}  // namespace vantrel
