#pragma once
// The program's call graph: who calls whom, how deep each entry point's chain of calls goes,
// and where a routine calls itself again through its own chain.
//
// The compiler's caller table holds one routine name a line. A line at column 0 is a root
// ("main", or an interrupt entry); each callee stands one tab deeper than its caller, directly
// below it. The compiler writes a routine's callees out only where the routine first appears
// (a repeated routine may stand alone further down), so the tree is read as edges merged by
// name: a routine calls the union of what it calls at every place it stands, and depths are
// taken over those edges, not over the indentation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/compiled_code.h"
#include "model/listing_tables.h"
#include "support/integer_parse.h"
#include "support/name_table.h"
#include "support/string_list.h"

namespace vantrel {

// Names longer than this are cut, as the listing cuts the routine table's names.
inline constexpr std::size_t kMaxCallTableName = 255;
// A table that keeps going wrong is not worth a warning per line.
inline constexpr std::size_t kMaxCallTableWarnings = 100;
// Reported cycles beyond this add a warning only.
inline constexpr std::size_t kMaxReportedCycles = 100;
// What a call leaves on a stack in RAM (the 16-bit cores' return address), and what an
// interrupt's entry leaves before its first instruction.
inline constexpr std::uint32_t kReturnAddressBytes = 4;

// Where a call was seen: in the caller table, in the compiled code, or in both.
enum class EdgeSeen : std::uint8_t { Table = 1, Code = 2, Both = 3 };

// "table", "code" or "both".
const char* EdgeSeenName(EdgeSeen seen);

struct CallEdge {
  std::uint32_t From = 0;  // indices into CallGraph::Routines
  std::uint32_t To = 0;
  EdgeSeen Seen = EdgeSeen::Table;
};

struct CallGraphRoutine {
  std::string Name;    // as the caller table first writes it
  std::string Module;  // from the routine table; empty when the routine table lacks the name
  bool Known = false;  // the routine table holds the name
  std::vector<std::uint32_t> Callers;  // indices into CallGraph::Routines, first-seen order
  std::vector<std::uint32_t> Callees;
};

// A chain of calls read off the graph's one chosen callee per routine (shared by every root):
// from its first routine, each next one is the chosen callee of the one before, for size()
// routines. Many roots that reach one long chain share it instead of each holding a copy, so
// the graph stays linear in its calls however many roots there are.
class CallPath {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = std::uint32_t;

    Iterator() = default;
    Iterator(const std::vector<std::uint32_t>* next, std::uint32_t at, std::size_t left)
        : next_(next), at_(at), left_(left) {}
    std::uint32_t operator*() const { return at_; }
    Iterator& operator++() {
      if (--left_ > 0) at_ = (*next_)[at_];
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    // Iterators of one path compare by how many routines are left.
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.left_ == b.left_; }

   private:
    const std::vector<std::uint32_t>* next_ = nullptr;
    std::uint32_t at_ = 0;
    std::size_t left_ = 0;
  };

  CallPath() = default;
  CallPath(std::shared_ptr<const std::vector<std::uint32_t>> next, std::uint32_t first,
           std::uint32_t last, std::size_t size)
      : next_(std::move(next)), first_(first), last_(last), size_(size) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t front() const { return first_; }
  std::uint32_t back() const { return last_; }
  Iterator begin() const { return {next_.get(), first_, size_}; }
  Iterator end() const { return {next_.get(), first_, 0}; }
  // The routines copied out, for a caller that indexes them.
  std::vector<std::uint32_t> ToVector() const {
    return std::vector<std::uint32_t>(begin(), end());
  }

 private:
  std::shared_ptr<const std::vector<std::uint32_t>> next_;
  std::uint32_t first_ = 0;
  std::uint32_t last_ = 0;
  std::size_t size_ = 0;
};

struct CallRoot {
  std::uint32_t Routine = 0;  // index into CallGraph::Routines
  bool IsMain = false;        // every other root is an interrupt entry
  // Return-stack levels its deepest chain of calls uses (the calls on it).
  std::uint32_t Depth = 0;
  // The root first; of several equally deep chains the one through the earliest callees. With
  // recursion: the chain down into the first cycle found, that cycle's routines once each.
  CallPath DeepestPath;
  bool Recursive = false;  // a cycle is reachable from the root: the depth is unbounded
  // Where the stack lives in RAM: the bytes the root needs at most (an interrupt's entry
  // included), and the chain of calls that needs them (not always the deepest chain). Nothing
  // when the bytes were not counted or recursion makes them unbounded.
  std::optional<std::uint64_t> Bytes;
  CallPath BytesPath;
};

// Which lines of the caller table the roots came from.
enum class RootSource : std::uint8_t {
  Table,  // the caller table's root lines
  Code,   // there was no caller table (missing or without a root line): main, and each
          // routine named "Interrupt..." that no call names, and each routine a unit declares
          // as an interrupt
};

struct CallGraph {
  // Set when the table's shape is too damaged to trust; everything else is then empty.
  std::optional<std::string> Error;
  std::vector<std::string> Warnings;       // lines that were accepted or skipped, and why
  std::vector<CallGraphRoutine> Routines;  // first-seen order
  std::vector<CallEdge> Edges;             // first-seen order, one per caller and callee
  std::vector<CallRoot> Roots;             // first-seen order; a repeated root is merged
  RootSource RootsFrom = RootSource::Table;
  bool HasTable = false;      // a caller table was read
  bool HasCode = false;       // the compiled code was read
  bool BytesCounted = false;  // the stack pointer was followed through the code
  // Each cycle runs from a routine through its callees back to a call of that routine; the
  // routine is not repeated at the end. Cycles: those a root reaches (they make its depth
  // unbounded); UnreachedCycles: those no root reaches (dead code that would recurse if it ran).
  std::vector<std::vector<std::uint32_t>> Cycles;
  std::vector<std::vector<std::uint32_t>> UnreachedCycles;
  // Routines the routine table lacks: named in the caller table, or called in the compiled code
  // where no label of the code defines them either (first-seen order).
  std::vector<std::uint32_t> UnknownNames;

  // The routine of that name (ignoring case), or nothing.
  std::optional<std::uint32_t> Find(std::string_view name) const;
  // Where the call from one routine to another was seen; nothing when there is no such call.
  std::optional<EdgeSeen> SeenOf(std::uint32_t from, std::uint32_t to) const;

  // from << 32 | to, mixed: many callers of one callee differ in the high half only, which the
  // identity hash of an integer leaves out of the table's slot, so that every call into a
  // callee called from everywhere would probe past all the others.
  struct EdgeKeyHash {
    std::size_t operator()(std::uint64_t key) const;
  };

  NameMap<std::uint32_t> Index;  // upper-case name -> routine
  HashMapOf<std::uint64_t, std::uint32_t, EdgeKeyHash, std::equal_to<>>
      EdgeIndex;  // from << 32 | to -> index into Edges
};

// Builds the graph from the caller table's lines. Never throws for any content: a damaged
// table gives Error, a doubtful line a warning.
//   - a UTF-8 byte order mark before the first line: skipped;
//   - a blank line, or a line of tabs only: skipped, with a warning;
//   - a NUL byte: the table ends before that line, with a warning;
//   - a name over 255 characters: cut to 255, with a warning;
//   - an indented line before the first root, a line more than one tab deeper than the line
//     before it, a line indented with spaces, or a name that starts with a control byte: the
//     table is rejected (Error).
// Blanks after a name are dropped. Names are compared ignoring case; modules come from the
// first routine table row of that name.
CallGraph BuildCallGraph(const StringList& callerTableLines, const TProcedureList& routineTable);

// What one graph of the program is built from.
struct CallGraphSources {
  const StringList* CallerTable = nullptr;  // none: there is no caller table
  const TProcedureList* RoutineTable = nullptr;
  const CompiledCode* Code = nullptr;  // none: the code was not read
  // Routines the project's units declare as interrupt entries: roots when there is no table.
  std::vector<std::string> InterruptEntries;
  // The stack lives in RAM: follow each routine's stack pointer (StackStep) for the bytes.
  bool CountBytes = false;
};

// The caller table's calls and the compiled code's calls (CALL, RCALL, CALL0) merged by name,
// each call marked with where it was seen. The roots are the table's; without a table (none,
// or no root line in it) they are main, the routines named "Interrupt..." (ignoring case) that
// no call names, and the declared interrupt entries.
//
// Bytes, where counted: a routine needs the most of its own highest stack pointer and, for
// each call, the pointer at that call + 4 (the return address) + the callee's need; a call the
// code does not make (known from the table only) is taken at the routine's frame. A root adds
// 4 for an interrupt's entry.
CallGraph BuildCallGraph(const CallGraphSources& sources);

// The program's graph from what a build left: its caller table, when there is one, and its
// listing's compiled code.
// interruptEntries: the routines the project's units declare with "iv", roots when there is no
// caller table (the project must have been analysed to know them).
CallGraph BuildProgramCallGraph(const StringList* callerTableLines, const StringList& listingLines,
                                const ListingTables& tables, bool countBytes,
                                const std::vector<std::string>& interruptEntries = {});
// The same from the listing's code part already read (ReadCompiledCode of the same listing).
CallGraph BuildProgramCallGraph(const StringList* callerTableLines, const CompiledCode& code,
                                const ListingTables& tables, bool countBytes,
                                const std::vector<std::string>& interruptEntries = {});

// The return-stack levels the program may need at worst: main's depth plus, for each interrupt
// root, its depth + 1 (the interrupt's own return address).
struct WorstCase {
  // Nothing when recursion makes the depth unbounded, or when there is no root to start from.
  std::optional<std::uint32_t> Levels;
  // Where the bytes were counted: main's plus each interrupt's (entry included).
  std::optional<std::uint64_t> Bytes;
  bool HasMain = false;
  bool HasRoots = false;  // without a root nothing is known: never "0 levels"
};
WorstCase ComputeWorstCase(const CallGraph& graph);

// The worst case in bytes with its terms, against the room when it is known:
// "stack (in RAM): main 1,042 B + Interrupt_Timer2 18 B = 1,060 B of 47,696 B free". Empty
// when the bytes were not counted or are unbounded.
std::string StackBytesText(const CallGraph& graph, std::optional<std::uint64_t> room);

// "main > A > B" from routine indices.
std::string JoinPath(const CallGraph& graph, const std::vector<std::uint32_t>& path,
                     std::string_view separator = " > ");
std::string JoinPath(const CallGraph& graph, const CallPath& path,
                     std::string_view separator = " > ");

// A cycle as a message shows it, "A > B > C > A", its routines after the first `shown` cut to
// "... and N more" so that a cycle of thousands of routines stays one readable line.
inline constexpr std::size_t kCycleNamesShown = 8;
std::string CycleText(const CallGraph& graph, const std::vector<std::uint32_t>& cycle,
                      std::size_t shown = kCycleNamesShown);
// The same from names: the cycle's first routines (those shown) and its length.
std::string CycleText(const std::vector<std::string>& firstNames, std::size_t length);

}  // namespace vantrel
