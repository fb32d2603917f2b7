/*
 * Builds a call graph from a caller table whose tab indentation gives the call depth, then derives
 * stack figures and printable paths from it. One pass over the lines keeps the path from the
 * current root down to the last accepted line. Each new line first cuts that path back to its own
 * depth, so the path's end is its caller, then records the call and joins the path. Routines are
 * numbered in order of first appearance, and calls, cycles and paths all refer to those numbers.
 */
#include "project/call_graph.h"

#include <algorithm>
#include <unordered_set>

#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// The cast keeps bytes from 128 up from turning negative where char is signed and so passing as
// blank. Tabs and carriage returns count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string LineLabel(std::size_t index) { return "line " + std::to_string(index + 1); }

std::string Tabs(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " tab" : " tabs");
}

// Serves one Build only, since that moves the graph out. The lines and the routine table are held
// by reference and must outlive it.
class CallGraphBuilder {
 public:
  CallGraphBuilder(const StringList& lines, const TProcedureList& routineTable)
      : lines_(lines), routineTable_(routineTable) {}

  CallGraph Build() {
    IndexRoutineTable();
    for (std::size_t i = 0; i < lines_.Count(); ++i) {
      // A false return has two meanings: a NUL byte ends the table but keeps the graph so far,
      // while a rejection has set Error, which is tested next.
      if (!AddLine(i)) break;
    }
    if (graph_.Error) return Rejected();
    FinishRoots();
    if (droppedWarnings_ > 0) {
      graph_.Warnings.push_back(std::to_string(droppedWarnings_) + " more warnings not shown");
    }
    return std::move(graph_);
  }

 private:
  // One accepted line of the tree.
  struct Node {
    std::uint32_t routine;
    std::uint32_t parent;  // index of the caller's node; kNone for a root
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  void IndexRoutineTable() {
    routineRows_.clear();
    routineRows_.reserve(routineTable_.size());
    for (std::size_t row = 0; row < routineTable_.size(); ++row) {
      UpperInto(routineTable_[row].Name, key_);
      InsertName(routineRows_, key_, static_cast<std::uint32_t>(row));  // the first row stays
    }
  }

  void Warn(std::string text) {
    if (graph_.Warnings.size() < kMaxCallTableWarnings) {
      graph_.Warnings.push_back(std::move(text));
    } else {
      ++droppedWarnings_;
    }
  }

  void Reject(std::string text) { graph_.Error = "The caller table is damaged: " + text; }

  // Drops the half-built graph, so a damaged table yields only its error and the warnings gathered
  // so far.
  CallGraph Rejected() {
    CallGraph rejected;
    rejected.Error = std::move(graph_.Error);
    rejected.Warnings = std::move(graph_.Warnings);
    return rejected;
  }

  // False when the table ends here.
  bool AddLine(std::size_t index) {
    std::string_view line = lines_[index];
    if (line.find('\0') != std::string_view::npos) {
      Warn(LineLabel(index) + " holds a NUL byte: the table ends before it");
      return false;
    }
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    std::string_view name = line.substr(depth);
    // Trailing tabs were stripped as blanks, so a line of tabs alone ends up here too. The path
    // stays as it was, and the next line may still be a callee of the line before the blank one.
    if (name.empty()) {
      Warn(LineLabel(index) + " is blank: skipped");
      return true;
    }
    if (IsBlank(name.front())) {
      Reject(LineLabel(index) + " is indented with spaces, not tabs");
      return false;
    }
    // Must come before the next check, whose message computes path_.size() - 1 and would wrap on
    // an empty path.
    if (depth > 0 && path_.empty()) {
      Reject(LineLabel(index) + " is indented, but no root line comes before it");
      return false;
    }
    // The path's size is the last line's depth plus one. After a line with 1 tab it is 2: a line
    // with 2 tabs is its callee, one with 3 is rejected.
    if (depth > path_.size()) {
      Reject(LineLabel(index) + " is " + Tabs(depth) +
             " deep, more than one below the line before it (" + Tabs(path_.size() - 1) + ")");
      return false;
    }
    if (name.size() > kMaxCallTableName) {
      Warn(LineLabel(index) + " names a routine of " + std::to_string(name.size()) +
           " characters: cut to " + std::to_string(kMaxCallTableName));
      name = name.substr(0, kMaxCallTableName);
    }
    // The pops that follow leave exactly depth entries. With A, B, C on the path, a line with 1
    // tab removes C and B and becomes a call from A.
    const std::uint32_t routine = Intern(name);
    while (path_.size() > depth) Pop();
    if (depth == 0) {
      StartRoot(routine);
    } else {
      AddCall(nodes_[path_.back()].routine, routine);
    }
    Push(routine, depth);
    return true;
  }

  // Gives a name its routine number, adding it on first sight. The upper-case key merges spellings
  // that differ in case, and the first spelling is the one kept. Routines and onPath_ must grow
  // together, as both are indexed by this number.
  std::uint32_t Intern(std::string_view name) {
    UpperInto(name, key_);
    const auto next = static_cast<std::uint32_t>(graph_.Routines.size());
    const auto [slot, added] = InsertName(graph_.Index, key_, next);
    if (!added) return *slot;
    CallGraphRoutine entry;
    entry.Name = std::string(name);
    if (const std::uint32_t* row = FindName(routineRows_, key_)) {
      entry.Known = true;
      entry.Module = routineTable_[*row].Module;
    } else {
      graph_.UnknownNames.push_back(next);
    }
    graph_.Routines.push_back(std::move(entry));
    onPath_.push_back(kNone);
    return next;
  }

  // A root that appears again continues its earlier entry, so its depth and recursion accumulate
  // there and the worst case counts it once.
  void StartRoot(std::uint32_t routine) {
    for (std::size_t r = 0; r < graph_.Roots.size(); ++r) {
      if (graph_.Roots[r].Routine == routine) {
        currentRoot_ = r;
        return;
      }
    }
    CallRoot root;
    root.Routine = routine;
    root.IsMain = EqualsUpper(graph_.Routines[routine].Name, "main");
    graph_.Roots.push_back(root);
    deepestNode_.push_back(kNone);
    currentRoot_ = graph_.Roots.size() - 1;
  }

  void AddCall(std::uint32_t caller, std::uint32_t callee) {
    // Caller in the high half, callee in the low: 2 calling 5 gives 0x0000000200000005. A call
    // repeated in the table is thus listed once.
    const std::uint64_t edge = (std::uint64_t{caller} << 32) | callee;
    if (!edges_.insert(edge).second) return;
    graph_.Routines[caller].Callees.push_back(callee);
    graph_.Routines[callee].Callers.push_back(caller);
  }

  void Push(std::uint32_t routine, std::size_t depth) {
    const auto node = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({routine, path_.empty() ? kNone : path_.back()});
    // Must run before onPath_ is overwritten and the node joins the path: it needs the routine's
    // earlier place and the caller at the path's end.
    if (onPath_[routine] != kNone) NoteRecursion(routine);
    // The routine's earlier place on the path comes back when this one is popped.
    savedOnPath_.push_back(onPath_[routine]);
    onPath_[routine] = static_cast<std::uint32_t>(path_.size());
    path_.push_back(node);
    CallRoot& root = graph_.Roots[currentRoot_];
    // The root's own line has depth 0, which is never greater than Depth, so the kNone test
    // records it. Among equally deep lines the first stays.
    if (deepestNode_[currentRoot_] == kNone || depth > root.Depth) {
      root.Depth = static_cast<std::uint32_t>(depth);
      deepestNode_[currentRoot_] = node;
    }
  }

  void Pop() {
    onPath_[nodes_[path_.back()].routine] = savedOnPath_.back();
    savedOnPath_.pop_back();
    path_.pop_back();
  }

  // The routine is about to be pushed while it already stands on the path.
  void NoteRecursion(std::uint32_t routine) {
    // Set before the duplicate test, so a second root reaching a known cycle is marked as well.
    graph_.Roots[currentRoot_].Recursive = true;
    const std::uint32_t caller = nodes_[path_.back()].routine;
    // One cycle per call that closes it; the path is walked only for a new one.
    const std::uint64_t closing = (std::uint64_t{caller} << 32) | routine;
    if (!closingCalls_.insert(closing).second) return;
    if (graph_.Cycles.size() >= kMaxReportedCycles) {
      Warn("more recursive calls than the " + std::to_string(kMaxReportedCycles) +
           " cycles shown, e.g. " + graph_.Routines[caller].Name + " calling " +
           graph_.Routines[routine].Name);
      return;
    }
    std::vector<std::uint32_t> cycle;
    // With main, A, B on the path and A called again, onPath_ of A is 1 and the cycle is A, B; the
    // call back to A is implied.
    for (std::size_t p = onPath_[routine]; p < path_.size(); ++p) {
      cycle.push_back(nodes_[path_[p]].routine);
    }
    graph_.Cycles.push_back(std::move(cycle));
  }

  // Follows the parent links up from each root's deepest node, then reverses them to run from the
  // root down. Popping never removes entries from nodes_, so the links still hold after the pass.
  void FinishRoots() {
    for (std::size_t r = 0; r < graph_.Roots.size(); ++r) {
      std::vector<std::uint32_t>& path = graph_.Roots[r].DeepestPath;
      for (std::uint32_t node = deepestNode_[r]; node != kNone; node = nodes_[node].parent) {
        path.push_back(nodes_[node].routine);
      }
      std::reverse(path.begin(), path.end());
    }
  }

  const StringList& lines_;
  const TProcedureList& routineTable_;
  CallGraph graph_;
  NameMap<std::uint32_t> routineRows_;
  std::string key_;  // reused for every upper-case key
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> path_;         // nodes from the root down to the last line
  std::vector<std::uint32_t> onPath_;       // per routine: its deepest place on the path
  std::vector<std::uint32_t> savedOnPath_;  // per path entry: the value it replaced
  std::vector<std::uint32_t> deepestNode_;  // per root
  std::size_t currentRoot_ = 0;
  std::unordered_set<std::uint64_t> edges_;
  std::unordered_set<std::uint64_t> closingCalls_;
  std::size_t droppedWarnings_ = 0;
};

}  // namespace

std::optional<std::uint32_t> CallGraph::Find(std::string_view name) const {
  std::string key;
  UpperInto(name, key);
  if (const std::uint32_t* routine = FindName(Index, key)) return *routine;
  return std::nullopt;
}

CallGraph BuildCallGraph(const StringList& callerTableLines, const TProcedureList& routineTable) {
  return CallGraphBuilder(callerTableLines, routineTable).Build();
}

// Adds up the roots as if all were on the stack together. Main contributes its depth, every other
// root one more for its own entry: main at depth 3 and another root at depth 2 give 3 + 3 = 6.
// Levels is not set when a root is recursive or the sum exceeds 32 bits.
WorstCase ComputeWorstCase(const CallGraph& graph) {
  WorstCase worst;
  std::uint64_t levels = 0;
  bool unbounded = false;
  for (const CallRoot& root : graph.Roots) {
    unbounded = unbounded || root.Recursive;
    if (root.IsMain) {
      worst.HasMain = true;
      levels += root.Depth;
    } else {
      levels += std::uint64_t{root.Depth} + 1;
    }
  }
  if (!unbounded && levels <= 0xFFFFFFFFu) worst.Levels = static_cast<std::uint32_t>(levels);
  return worst;
}

// The path's numbers must come from this same graph, as they index its Routines unchecked.
std::string JoinPath(const CallGraph& graph, const std::vector<std::uint32_t>& path,
                     std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) text += separator;
    text += graph.Routines[path[i]].Name;
  }
  return text;
}

}  // namespace vantrel
