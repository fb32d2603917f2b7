#include "analysis/call_graph.h"

#include <algorithm>

#if VANTREL_USE_ABSL
#include "absl/hash/hash.h"
#endif

#include "support/integer_parse.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// A routine becomes a root once, however often it is named as one: isRoot holds a flag per
// routine (grown for a routine interned after it was sized).
void AddRootOnce(CallGraph& graph, std::vector<bool>& isRoot, std::uint32_t routine) {
  if (routine >= isRoot.size()) isRoot.resize(std::size_t{routine} + 1, false);
  if (isRoot[routine]) return;
  isRoot[routine] = true;
  CallRoot root;
  root.Routine = routine;
  root.IsMain = EqualsUpper(graph.Routines[routine].Name, "main");
  graph.Roots.push_back(root);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string LineLabel(std::size_t index) { return "line " + std::to_string(index + 1); }

std::string Tabs(std::size_t count) { return Plural(count, "tab", "tabs"); }

std::string HexByte(unsigned char c) { return HexText(c, 2); }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::uint64_t EdgeKey(std::uint32_t from, std::uint32_t to) {
  return (std::uint64_t{from} << 32) | to;
}

// Adds names and calls to a graph; the same routine is one entry however often and wherever it
// is named.
class GraphParts {
 public:
  GraphParts(CallGraph& graph, const TProcedureList& routineTable)
      : graph_(graph), routineTable_(routineTable) {
    routineRows_.reserve(routineTable_.size());
    for (std::size_t row = 0; row < routineTable_.size(); ++row) {
      UpperInto(routineTable_[row].Name, key_);
      InsertName(routineRows_, key_, static_cast<std::uint32_t>(row));  // the first row stays
    }
  }

  // The routine of that name, added when it is new; isNew tells.
  std::uint32_t Intern(std::string_view name, bool* isNew = nullptr) {
    UpperInto(name, key_);
    const auto next = static_cast<std::uint32_t>(graph_.Routines.size());
    const auto [slot, added] = InsertName(graph_.Index, key_, next);
    if (isNew != nullptr) *isNew = added;
    if (!added) return *slot;
    CallGraphRoutine entry;
    entry.Name = std::string(name);
    if (const std::uint32_t* row = FindName(routineRows_, key_)) {
      entry.Known = true;
      entry.Module = routineTable_[*row].Module;
    }
    graph_.Routines.push_back(std::move(entry));
    return next;
  }

  void AddCall(std::uint32_t caller, std::uint32_t callee, EdgeSeen seen) {
    const auto next = static_cast<std::uint32_t>(graph_.Edges.size());
    const auto [slot, added] = graph_.EdgeIndex.try_emplace(EdgeKey(caller, callee), next);
    if (!added) {
      CallEdge& edge = graph_.Edges[slot->second];
      edge.Seen =
          static_cast<EdgeSeen>(static_cast<unsigned>(edge.Seen) | static_cast<unsigned>(seen));
      return;
    }
    graph_.Edges.push_back({caller, callee, seen});
    graph_.Routines[caller].Callees.push_back(callee);
    graph_.Routines[callee].Callers.push_back(caller);
  }

 private:
  CallGraph& graph_;
  const TProcedureList& routineTable_;
  NameMap<std::uint32_t> routineRows_;
  std::string key_;  // reused for every upper-case key
};

// The caller table's lines read into the graph's routines, edges and roots.
class CallerTableReader {
 public:
  CallerTableReader(const StringList& lines, CallGraph& graph, GraphParts& parts)
      : lines_(lines), graph_(graph), parts_(parts) {}

  // False when the table was rejected (graph.Error is set).
  bool Read() {
    for (std::size_t i = 0; i < lines_.Count(); ++i) {
      if (!AddLine(i)) break;
    }
    return !graph_.Error;
  }

  std::size_t droppedWarnings = 0;

 private:
  void Warn(std::string text) {
    if (graph_.Warnings.size() < kMaxCallTableWarnings) {
      graph_.Warnings.push_back(std::move(text));
    } else {
      ++droppedWarnings;
    }
  }

  void Reject(std::string text) { graph_.Error = "The caller table is damaged: " + text; }

  // False when the table ends here.
  bool AddLine(std::size_t index) {
    std::string_view line = lines_[index];
    // Editors on Windows may save the table with a byte order mark, as they do INI files.
    if (index == 0 && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    if (line.find('\0') != std::string_view::npos) {
      Warn(LineLabel(index) + " holds a NUL byte: the table ends before it");
      return false;
    }
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    std::string_view name = line.substr(depth);
    if (name.empty()) {
      Warn(LineLabel(index) + " is blank: skipped");
      return true;
    }
    if (name.front() == ' ') {
      Reject(LineLabel(index) + " is indented with spaces, not tabs");
      return false;
    }
    if (IsBlank(name.front())) {
      Reject(LineLabel(index) + " starts its name with the control byte " +
             HexByte(static_cast<unsigned char>(name.front())));
      return false;
    }
    if (depth > 0 && path_.empty()) {
      Reject(LineLabel(index) + " is indented, but no root line comes before it");
      return false;
    }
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
    bool isNew = false;
    const std::uint32_t routine = parts_.Intern(name, &isNew);
    if (isNew) {
      isRoot_.push_back(false);
      if (!graph_.Routines[routine].Known) graph_.UnknownNames.push_back(routine);
    }
    path_.resize(depth);
    if (depth == 0) {
      AddRoot(routine);
    } else {
      parts_.AddCall(path_.back(), routine, EdgeSeen::Table);
    }
    path_.push_back(routine);
    return true;
  }

  // A root written again is the same root: one flag per routine keeps this one step however
  // many roots the table has.
  void AddRoot(std::uint32_t routine) { AddRootOnce(graph_, isRoot_, routine); }

  const StringList& lines_;
  CallGraph& graph_;
  GraphParts& parts_;
  std::vector<std::uint32_t> path_;  // routines from the root down to the last line
  std::vector<bool> isRoot_;         // per routine
};

// A routine's compiled block, with the graph's routine for each call the block makes: the
// routines of its calls stand in one array for the whole code (CodeCalls::Callees), not in a
// vector a routine, which cost an allocation and its bookkeeping for every block.
struct RoutineCode {
  const CompiledRoutine* Block = nullptr;  // none: the code holds no block of that name
  std::uint32_t First = 0;  // its CompiledRoutine::Calls' routines: Callees[First, + Calls.size())
};

struct CodeCalls {
  std::vector<RoutineCode> Blocks;     // per routine of the graph
  std::vector<std::uint32_t> Callees;  // every block's calls, block after block, in code order

  // The routine of the block's call (an index into its Calls), or nothing.
  std::optional<std::uint32_t> Callee(const RoutineCode& code, std::int32_t call) const {
    if (code.Block == nullptr || call < 0 ||
        static_cast<std::size_t>(call) >= code.Block->Calls.size()) {
      return std::nullopt;
    }
    return Callees[code.First + static_cast<std::size_t>(call)];
  }
};

// The compiled code's calls added to the graph; per routine its block.
CodeCalls AddCompiledCode(const CompiledCode& code, CallGraph& graph, GraphParts& parts) {
  CodeCalls calls;
  std::vector<RoutineCode>& blocks = calls.Blocks;
  for (const CompiledRoutine& block : code.Routines) {
    const std::uint32_t routine = parts.Intern(block.Name);
    if (blocks.size() <= routine) blocks.resize(std::size_t{routine} + 1);
    if (blocks[routine].Block != nullptr) continue;  // a second block of one name: the first counts
    blocks[routine] = {&block, static_cast<std::uint32_t>(calls.Callees.size())};
    for (const std::string& name : block.Calls) {
      const std::uint32_t callee = parts.Intern(name);
      parts.AddCall(routine, callee, EdgeSeen::Code);
      calls.Callees.push_back(callee);
    }
  }
  blocks.resize(graph.Routines.size());
  // A callee that neither the routine table nor a label of the code defines: listed with the
  // caller table's unknown names (once, after them, in the order the code first calls it).
  std::vector<bool> listed(graph.Routines.size(), false);
  for (const std::uint32_t r : graph.UnknownNames) listed[r] = true;
  for (const std::uint32_t callee : calls.Callees) {
    if (listed[callee] || graph.Routines[callee].Known || blocks[callee].Block != nullptr) {
      continue;
    }
    listed[callee] = true;
    graph.UnknownNames.push_back(callee);
  }
  return calls;
}

bool StartsWithInterrupt(std::string_view name) {
  constexpr std::string_view kInterrupt = "INTERRUPT";
  return name.size() >= kInterrupt.size() &&
         EqualsUpper(name.substr(0, kInterrupt.size()), kInterrupt);
}

// Without a caller table: main, then the routines named "Interrupt..." that no call names, then
// the declared interrupt entries, each once.
void AddCodeRoots(CallGraph& graph, GraphParts& parts,
                  const std::vector<std::string>& interruptEntries) {
  std::vector<bool> isRoot(graph.Routines.size(), false);
  const auto add = [&](std::uint32_t routine) { AddRootOnce(graph, isRoot, routine); };
  if (const std::optional<std::uint32_t> main = graph.Find("main")) add(*main);
  const std::size_t known = graph.Routines.size();
  for (std::uint32_t r = 0; r < known; ++r) {
    if (graph.Routines[r].Callers.empty() && StartsWithInterrupt(graph.Routines[r].Name)) add(r);
  }
  for (const std::string& name : interruptEntries) add(parts.Intern(name));
}

// Depth, deepest path and recursion of every root, in one depth-first walk of the graph that
// visits each routine and each edge once whatever the number of roots: a routine's depth does
// not depend on the root it is reached from. The walk keeps its own stack, as chains run to
// thousands of calls.
class DepthWalk {
 public:
  // code: per routine its compiled block and the routine each of its calls names, when the
  // bytes are counted.
  DepthWalk(CallGraph& graph, std::size_t& droppedWarnings, const CodeCalls* code)
      : graph_(graph),
        droppedWarnings_(droppedWarnings),
        code_(code),
        state_(graph.Routines.size(), kUnvisited),
        depth_(graph.Routines.size(), 0),
        next_(graph.Routines.size(), kNone),
        unbounded_(graph.Routines.size(), false),
        place_(graph.Routines.size(), kNone),
        need_(code != nullptr ? graph.Routines.size() : 0, 0),
        needNext_(code != nullptr ? graph.Routines.size() : 0, kNone) {}

  void Run() {
    for (const CallRoot& root : graph_.Roots) Visit(root.Routine);
    // What no root reaches is walked too, only for its cycles: recursion in code that never
    // runs does not bound the stack, but is still worth knowing about.
    reached_ = false;
    for (std::uint32_t r = 0; r < graph_.Routines.size(); ++r) Visit(r);
    SharedPaths deepest(std::move(next_));
    SharedPaths bytes(std::move(needNext_));
    for (CallRoot& root : graph_.Roots) {
      root.Recursive = unbounded_[root.Routine];
      root.Depth = root.Recursive ? 0 : depth_[root.Routine];
      root.DeepestPath = deepest.From(root.Routine);
      if (code_ != nullptr && !root.Recursive) {
        root.Bytes = need_[root.Routine] + (root.IsMain ? 0 : kReturnAddressBytes);
        root.BytesPath = bytes.From(root.Routine);
      }
    }
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  enum : std::uint8_t { kUnvisited, kOnChain, kDone };

  struct Frame {
    std::uint32_t routine;
    std::uint32_t nextCallee;  // index into the routine's Callees
  };

  void Visit(std::uint32_t start) {
    if (state_[start] != kUnvisited) return;
    Enter(start);
    while (!chain_.empty()) {
      Frame& frame = chain_.back();
      const std::vector<std::uint32_t>& callees = graph_.Routines[frame.routine].Callees;
      if (frame.nextCallee < callees.size()) {
        const std::uint32_t callee = callees[frame.nextCallee++];
        if (state_[callee] == kUnvisited) {
          Enter(callee);
        } else if (state_[callee] == kOnChain) {
          NoteCycle(frame.routine, callee);
        }
        continue;
      }
      Leave(frame.routine);
      chain_.pop_back();
    }
  }

  void Enter(std::uint32_t routine) {
    state_[routine] = kOnChain;
    place_[routine] = static_cast<std::uint32_t>(chain_.size());
    chain_.push_back({routine, 0});
  }

  // Every callee is done or still on the chain (a call back into it): the routine's figures
  // follow from theirs.
  void Leave(std::uint32_t routine) {
    std::uint32_t deepest = 0;
    for (const std::uint32_t callee : graph_.Routines[routine].Callees) {
      if (state_[callee] == kOnChain || unbounded_[callee]) {
        if (!unbounded_[routine]) next_[routine] = callee;
        unbounded_[routine] = true;
        continue;
      }
      if (unbounded_[routine]) continue;
      const std::uint32_t through = depth_[callee] + 1;
      if (next_[routine] == kNone || through > deepest) {
        deepest = through;
        next_[routine] = callee;
      }
    }
    depth_[routine] = unbounded_[routine] ? 0 : deepest;
    if (code_ != nullptr && !unbounded_[routine]) LeaveBytes(routine);
    state_[routine] = kDone;
  }

  // The most the routine's own code lifts the stack pointer, or a call's pointer + the return
  // address + the callee's need, whichever is more. The compiler pushes a call's arguments
  // just before it and takes them back after it, so only the pointer at each call counts, not
  // every push of the routine added up.
  void LeaveBytes(std::uint32_t routine) {
    std::uint64_t most = 0;
    std::uint32_t through = kNone;
    const auto call = [&](std::uint64_t pointer, std::uint32_t callee) {
      const std::uint64_t need = pointer + kReturnAddressBytes + need_[callee];
      if (need > most) {
        most = need;
        through = callee;
      }
    };
    std::uint64_t frame = 0;
    const RoutineCode& code = code_->Blocks[routine];
    if (code.Block != nullptr) {
      frame = code.Block->FrameBytes;
      std::int64_t pointer = 0;
      std::uint64_t highest = 0;
      for (const StackStep& step : code.Block->Steps) {
        const std::uint64_t at = pointer > 0 ? static_cast<std::uint64_t>(pointer) : 0;
        if (const std::optional<std::uint32_t> callee = code_->Callee(code, step.Call)) {
          call(at, *callee);
          continue;
        }
        pointer += step.Delta;
        if (pointer > 0) highest = std::max(highest, static_cast<std::uint64_t>(pointer));
      }
      if (highest > most) {
        most = highest;
        through = kNone;
      }
    }
    // Calls the code does not make (through a pointer, or in code the listing does not show):
    // taken with the routine's frame on the stack.
    const std::vector<std::uint32_t>& callees = graph_.Routines[routine].Callees;
    for (const std::uint32_t callee : callees) {
      if (graph_.SeenOf(routine, callee) == EdgeSeen::Table) call(frame, callee);
    }
    need_[routine] = most;
    needNext_[routine] = through;
  }

  void NoteCycle(std::uint32_t caller, std::uint32_t callee) {
    std::vector<std::vector<std::uint32_t>>& cycles =
        reached_ ? graph_.Cycles : graph_.UnreachedCycles;
    if (cycles.size() >= kMaxReportedCycles) {
      const std::string text = "more recursive calls" +
                               std::string(reached_ ? "" : " that no root reaches") +
                               " than the " + std::to_string(kMaxReportedCycles) +
                               " cycles shown, e.g. " + graph_.Routines[caller].Name +
                               " calling " + graph_.Routines[callee].Name;
      if (graph_.Warnings.size() < kMaxCallTableWarnings) {
        graph_.Warnings.push_back(text);
      } else {
        ++droppedWarnings_;
      }
      return;
    }
    std::vector<std::uint32_t> cycle;
    for (std::size_t p = place_[callee]; p < chain_.size(); ++p) {
      cycle.push_back(chain_[p].routine);
    }
    cycles.push_back(std::move(cycle));
  }

  // The paths down the chosen callees (one per routine, kNone where it ends), a routine met
  // again (a cycle) ending a path. Each routine's path length and last routine are worked out
  // once and shared by every path through it, so that K roots reaching one chain of n calls
  // cost K + n, not K x n; each root's path is a view of the one shared next array.
  class SharedPaths {
   public:
    explicit SharedPaths(std::vector<std::uint32_t> next)
        : next_(std::make_shared<const std::vector<std::uint32_t>>(std::move(next))),
          length_(next_->size(), 0),
          last_(next_->size(), kNone),
          onWalk_(next_->size(), false) {}

    CallPath From(std::uint32_t start) {
      if (length_[start] == 0) Measure(start);
      return CallPath(next_, start, last_[start], length_[start]);
    }

   private:
    // Follows the chosen callees from start to a routine measured already, to the end of the
    // chain, or to a routine of this walk again (a cycle), then measures the walk backwards.
    void Measure(std::uint32_t start) {
      const std::vector<std::uint32_t>& next = *next_;
      walk_.clear();
      std::uint32_t r = start;
      while (r != kNone && length_[r] == 0 && !onWalk_[r]) {
        onWalk_[r] = true;
        walk_.push_back(r);
        r = next[r];
      }
      std::size_t end = walk_.size();
      if (r != kNone && onWalk_[r]) {
        // A cycle from r to the end of the walk: from any routine of it the path runs once
        // round, ending at the routine before it.
        std::size_t from = end;
        while (walk_[from - 1] != r) --from;
        --from;
        const auto cycleLength = static_cast<std::uint32_t>(end - from);
        for (std::size_t p = from; p < end; ++p) {
          length_[walk_[p]] = cycleLength;
          last_[walk_[p]] = walk_[p == from ? end - 1 : p - 1];
        }
        end = from;
      }
      for (std::size_t p = end; p-- > 0;) {
        const std::uint32_t routine = walk_[p];
        const std::uint32_t after = next[routine];
        if (after == kNone) {
          length_[routine] = 1;
          last_[routine] = routine;
        } else {
          length_[routine] = length_[after] + 1;
          last_[routine] = last_[after];
        }
      }
      for (const std::uint32_t routine : walk_) onWalk_[routine] = false;
    }

    std::shared_ptr<const std::vector<std::uint32_t>> next_;
    std::vector<std::uint32_t> length_;  // routines on the path from each (0: not measured)
    std::vector<std::uint32_t> last_;    // the path's last routine
    std::vector<bool> onWalk_;
    std::vector<std::uint32_t> walk_;
  };

  CallGraph& graph_;
  std::size_t& droppedWarnings_;
  const CodeCalls* code_;
  std::vector<std::uint8_t> state_;
  std::vector<std::uint32_t> depth_;     // levels below the routine
  std::vector<std::uint32_t> next_;      // the callee its deepest chain goes on with
  std::vector<bool> unbounded_;          // a cycle is reachable from it
  std::vector<std::uint32_t> place_;     // its index on the chain while it is on it
  std::vector<std::uint64_t> need_;      // bytes of stack the routine needs with its calls
  std::vector<std::uint32_t> needNext_;  // the callee through which it needs them
  std::vector<Frame> chain_;
  bool reached_ = true;  // the walk is still among what the roots reach
};

// Room for the code's routines and calls made once: a graph of millions of blocks grown by
// doubling held its routines, names and edges twice over while each table moved, most of the
// memory a block cost. The code's calls are its edges (distinct in each block); its routines
// are its blocks and their callees, at most twice the blocks where a caller table names the
// rest (so that many calls of a few routines do not make room for each).
void ReserveForCode(const CompiledCode& code, CallGraph& graph) {
  std::size_t calls = 0;
  for (const CompiledRoutine& block : code.Routines) calls += block.Calls.size();
  const std::size_t routines =
      code.Routines.size() + std::min(calls, code.Routines.size()) + 16;
  graph.Routines.reserve(routines);
  graph.Index.reserve(routines);
  graph.Edges.reserve(calls);
  graph.EdgeIndex.reserve(calls);
}

void FinishWarnings(CallGraph& graph, std::size_t dropped) {
  if (dropped > 0) graph.Warnings.push_back(std::to_string(dropped) + " more warnings not shown");
}

}  // namespace

const char* EdgeSeenName(EdgeSeen seen) {
  switch (seen) {
    case EdgeSeen::Table:
      return "table";
    case EdgeSeen::Code:
      return "code";
    case EdgeSeen::Both:
      break;
  }
  return "both";
}

std::optional<std::uint32_t> CallGraph::Find(std::string_view name) const {
  std::string key;
  UpperInto(name, key);
  if (const std::uint32_t* routine = FindName(Index, key)) return *routine;
  return std::nullopt;
}

std::size_t CallGraph::EdgeKeyHash::operator()(std::uint64_t key) const {
#if VANTREL_USE_ABSL
  return absl::Hash<std::uint64_t>{}(key);
#else
  // The finaliser of SplitMix64: every bit of the key moves every bit of the hash.
  key ^= key >> 30;
  key *= 0xBF58476D1CE4E5B9ull;
  key ^= key >> 27;
  key *= 0x94D049BB133111EBull;
  key ^= key >> 31;
  return static_cast<std::size_t>(key);
#endif
}

std::optional<EdgeSeen> CallGraph::SeenOf(std::uint32_t from, std::uint32_t to) const {
  const auto edge = EdgeIndex.find(EdgeKey(from, to));
  if (edge == EdgeIndex.end()) return std::nullopt;
  return Edges[edge->second].Seen;
}

// GCC 12 at -O1 (the sanitizer build) takes the move of the rejected table's optional error
// for a read of the empty optional's storage; the warning is false there and only there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
CallGraph BuildCallGraph(const StringList& callerTableLines, const TProcedureList& routineTable) {
  CallGraphSources sources;
  sources.CallerTable = &callerTableLines;
  sources.RoutineTable = &routineTable;
  return BuildCallGraph(sources);
}

CallGraph BuildCallGraph(const CallGraphSources& sources) {
  static const TProcedureList kNoRoutines;
  CallGraph graph;
  GraphParts parts(graph, sources.RoutineTable != nullptr ? *sources.RoutineTable : kNoRoutines);
  std::size_t dropped = 0;
  if (sources.Code != nullptr) ReserveForCode(*sources.Code, graph);
  if (sources.CallerTable != nullptr) {
    CallerTableReader table(*sources.CallerTable, graph, parts);
    if (!table.Read()) {
      CallGraph rejected;
      rejected.Error = std::move(graph.Error);
      rejected.Warnings = std::move(graph.Warnings);
      FinishWarnings(rejected, table.droppedWarnings);
      return rejected;
    }
    dropped = table.droppedWarnings;
    graph.HasTable = true;
  }
  CodeCalls code;
  if (sources.Code != nullptr) {
    code = AddCompiledCode(*sources.Code, graph, parts);
    graph.HasCode = true;
    for (const std::string& warning : sources.Code->Warnings) {
      if (graph.Warnings.size() < kMaxCallTableWarnings) {
        graph.Warnings.push_back(warning);
      } else {
        ++dropped;
      }
    }
  }
  if (graph.Roots.empty()) {
    graph.RootsFrom = RootSource::Code;
    AddCodeRoots(graph, parts, sources.InterruptEntries);
  }
  code.Blocks.resize(graph.Routines.size());
  graph.BytesCounted = sources.CountBytes;
  DepthWalk(graph, dropped, sources.CountBytes ? &code : nullptr).Run();
  FinishWarnings(graph, dropped);
  return graph;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CallGraph BuildProgramCallGraph(const StringList* callerTableLines, const StringList& listingLines,
                                const ListingTables& tables, bool countBytes,
                                const std::vector<std::string>& interruptEntries) {
  return BuildProgramCallGraph(callerTableLines, ReadCompiledCode(listingLines, tables), tables,
                               countBytes, interruptEntries);
}

CallGraph BuildProgramCallGraph(const StringList* callerTableLines, const CompiledCode& code,
                                const ListingTables& tables, bool countBytes,
                                const std::vector<std::string>& interruptEntries) {
  CallGraphSources sources;
  sources.CallerTable = callerTableLines;
  sources.RoutineTable = &tables.RoutineTable;
  sources.Code = &code;
  sources.CountBytes = countBytes;
  sources.InterruptEntries = interruptEntries;
  return BuildCallGraph(sources);
}

WorstCase ComputeWorstCase(const CallGraph& graph) {
  WorstCase worst;
  std::uint64_t levels = 0;
  std::uint64_t bytes = 0;
  bool unbounded = false;
  for (const CallRoot& root : graph.Roots) {
    unbounded = unbounded || root.Recursive;
    bytes += root.Bytes.value_or(0);
    if (root.IsMain) {
      worst.HasMain = true;
      levels += root.Depth;
    } else {
      levels += std::uint64_t{root.Depth} + 1;
    }
  }
  worst.HasRoots = !graph.Roots.empty();
  if (worst.HasRoots && !unbounded && levels <= 0xFFFFFFFFu) {
    worst.Levels = static_cast<std::uint32_t>(levels);
    if (graph.BytesCounted) worst.Bytes = bytes;
  }
  return worst;
}

std::string StackBytesText(const CallGraph& graph, std::optional<std::uint64_t> room) {
  const WorstCase worst = ComputeWorstCase(graph);
  if (!worst.Bytes) return {};
  std::string text = "stack (in RAM): ";
  for (std::size_t i = 0; i < graph.Roots.size(); ++i) {
    const CallRoot& root = graph.Roots[i];
    if (i > 0) text += " + ";
    text += graph.Routines[root.Routine].Name + " " + WithThousands(root.Bytes.value_or(0)) + " B";
  }
  text += " = " + WithThousands(*worst.Bytes) + " B";
  if (!room) return text + " (the device's data RAM is unknown)";
  text += " of " + WithThousands(*room) + " B free";
  if (*worst.Bytes > *room) text += ": " + WithThousands(*worst.Bytes - *room) + " B too many";
  return text;
}

namespace {

template <class Routines>
std::string JoinRoutines(const CallGraph& graph, const Routines& path,
                         std::string_view separator) {
  std::string text;
  bool first = true;
  for (const std::uint32_t r : path) {
    if (!first) text += separator;
    first = false;
    text += graph.Routines[r].Name;
  }
  return text;
}

}  // namespace

std::string JoinPath(const CallGraph& graph, const std::vector<std::uint32_t>& path,
                     std::string_view separator) {
  return JoinRoutines(graph, path, separator);
}

std::string JoinPath(const CallGraph& graph, const CallPath& path, std::string_view separator) {
  return JoinRoutines(graph, path, separator);
}

std::string CycleText(const CallGraph& graph, const std::vector<std::uint32_t>& cycle,
                      std::size_t shown) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < cycle.size() && i < std::max<std::size_t>(shown, 1); ++i) {
    names.push_back(graph.Routines[cycle[i]].Name);
  }
  return CycleText(names, cycle.size());
}

std::string CycleText(const std::vector<std::string>& firstNames, std::size_t length) {
  if (firstNames.empty()) return {};
  std::string text;
  for (const std::string& name : firstNames) text += name + " > ";
  if (firstNames.size() < length) {
    text += "... and " + std::to_string(length - firstNames.size()) + " more > ";
  }
  return text + firstNames.front();
}

}  // namespace vantrel
