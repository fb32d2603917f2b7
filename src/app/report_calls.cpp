/*
 * Draws a finished call graph, memory section and check result, as JSON through a JsonWriter or as
 * text on a stream. The graph refers to a routine by its index in graph.Routines, so paths,
 * cycles, edges and caller lists become names as they are written. JSON gets names as they stand,
 * while the text functions pass them through Shown and lay long lists out with Wrapped. When the
 * call graph failed, the text stops at the error, but the JSON keeps its keys with null worst-case
 * figures. A memory error stands beside the figures in both full forms and replaces them in the
 * summary.
 */
#include "app/report_calls.h"

#include <exception>
#include <ostream>

#include "support/integer_parse.h"
#include "support/display_text.h"
#include "support/errors.h"

namespace vantrel {

namespace {

// For text output only; the JSON functions hand the writer the bytes unchanged.
std::string Shown(std::string_view bytes) { return ToDisplayUtf8(bytes); }
// Writes one array value, so the writer must be ready for a value: either just after a Key, as in
// WriteNames(w.Key("callers"), ...), or inside an open array, as for the cycles. The indices are
// used without a range check and must come from this same graph.
void WriteNames(JsonWriter& w, const CallGraph& graph, const std::vector<std::uint32_t>& routines) {
  w.BeginArray();
  for (const std::uint32_t r : routines) w.Text(graph.Routines[r].Name);
  w.EndArray();
}

// "main > UART1_Init > __Modulus_32x32 [code]": where the graph has calls from both the caller
// table and the code, a call seen in only one of them says which. One part per routine, shown.
std::vector<std::string> MarkedParts(const CallGraph& graph,
                                     const std::vector<std::uint32_t>& path) {
  // With a single source every call would carry the same mark and say nothing, so marks need both.
  const bool both = graph.HasTable && graph.HasCode;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < path.size(); ++i) {
    std::string part = Shown(graph.Routines[path[i]].Name);
    // The mark on part i describes the call from part i - 1 into it, so the root at 0 never has
    // one. For main > A > B where only the code shows A calling B, the parts are "main", "A" and
    // "B [code]".
    if (i > 0 && both) {
      const std::optional<EdgeSeen> seen = graph.SeenOf(path[i - 1], path[i]);
      // A call seen in both places, or one the graph has no record of, stays unmarked.
      if (seen && *seen != EdgeSeen::Both) part += std::string(" [") + EdgeSeenName(*seen) + "]";
    }
    parts.push_back(std::move(part));
  }
  // The parts come back unjoined so that Wrapped can break a line between routines and never
  // inside a name and its mark.
  return parts;
}

// Each routine of a chain with where the call into it was seen (null for the root).
void WritePath(JsonWriter& w, const CallGraph& graph, const std::vector<std::uint32_t>& path) {
  // Unlike MarkedParts, this gives "seen" for each call even when the graph has one source, since
  // a reader of the JSON can filter for itself.
  w.BeginArray();
  for (std::size_t i = 0; i < path.size(); ++i) {
    w.BeginObject();
    w.Key("name").Text(graph.Routines[path[i]].Name);
    // The root is tested first because path[i - 1] would lie before the start of the vector.
    const std::optional<EdgeSeen> seen =
        i == 0 ? std::nullopt : graph.SeenOf(path[i - 1], path[i]);
    w.Key("seen").Text(seen ? std::optional<std::string>(EdgeSeenName(*seen)) : std::nullopt);
    w.EndObject();
  }
  w.EndArray();
}

// These words are values in the JSON, so changing one changes what readers of the report must
// match. The switch has no default, which lets a compiler that checks enum switches point out a
// kind added later; Unknown leaves the switch for the final return.
const char* StackKindName(StackKind kind) {
  switch (kind) {
    case StackKind::Hardware:
      return "hardware";
    case StackKind::Software:
      return "software";
    case StackKind::Unknown:
      break;
  }
  return "unknown";
}

std::string Hex(std::uint32_t value) { return HexText(value); }

// The module is printed only for a routine that the routine table knows; for others the text says
// so in its place.
std::string RoutineWithModule(const CallGraph& graph, std::uint32_t r) {
  const CallGraphRoutine& routine = graph.Routines[r];
  return Shown(routine.Name) +
         (routine.Known ? " (" + Shown(routine.Module) + ")" : " (not in the routine table)");
}

// The columns a line of text fits in: a terminal's 100, and what a CI log shows without
// scrolling.
constexpr std::size_t kTextColumns = 100;

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view text) {
  // Counts the bytes that start a character. "é" is C3 A9 in UTF-8: C3 & C0 is C0 and counts, A9 &
  // C0 is 80 and does not, so the result is 1. A character that a terminal draws two columns wide
  // still counts as one.
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

// label and the items joined by separator, broken before an item that would pass the last
// column; the lines after the first start under the first item. An item is never cut: one
// longer than a line has a line of its own.
std::string Wrapped(std::string_view label, const std::vector<std::string>& items,
                    std::string_view separator) {
  // Made from columns and not bytes, so that a label with non-ASCII characters still lines up with
  // the lines below it.
  const std::string indent(Columns(label), ' ');
  std::string text(label);
  std::size_t column = Columns(label);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator belongs to the item before it, so a broken line ends in "," or " >" and the
    // next starts with a name. In the width below, the test for a following item comes before
    // piece.back(), because the last piece has no separator and may be empty.
    const std::string piece = items[i] + (i + 1 < items.size() ? std::string(separator) : "");
    // The separator's trailing blank may stand at the end of a line; it is dropped there.
    const std::size_t width = Columns(piece) - (i + 1 < items.size() && piece.back() == ' ');
    // The first item stays beside the label however long it is. With column at 96, the piece "abc,
    // " has 5 columns but a width of 4, and 96 + 4 is not past 100, so it stays on the line.
    // Column is then 101, so the next item breaks and the blank left at the end is removed.
    if (i > 0 && column + width > kTextColumns) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Trailing blanks must be gone before the line break is added, since the indent that follows
      // consists of blanks too.
      text += "\n" + indent;
      column = indent.size();
    }
    text += piece;
    // The full piece is counted, its trailing blank included, because the text now holds that
    // blank and the next item would start after it.
    column += Columns(piece);
  }
  return text;
}

// An empty list prints "(none)" after the label, so a reader can tell it from a list that was left
// out.
std::string ListWithModules(std::string_view label, const CallGraph& graph,
                            const std::vector<std::uint32_t>& routines) {
  if (routines.empty()) return std::string(label) + "(none)";
  std::vector<std::string> items;
  for (const std::uint32_t r : routines) items.push_back(RoutineWithModule(graph, r));
  return Wrapped(label, items, ", ");
}

// Puts the depth in words against the stack of the device; both PrintCalls and PrintSummaryLines
// use it, so the two agree. On a hardware stack, 10 levels used of 8 with ExceedsBy 2 reads "10 of
// 8 levels: exceeds the hardware stack by 2", followed by the device pattern.
std::string StackLine(const CallsSection& calls) {
  // A missing level count has two meanings: with roots present the depth is unbounded, and without
  // roots there is nothing to measure, so it is unknown.
  const std::string used = calls.verdict.LevelsUsed ? std::to_string(*calls.verdict.LevelsUsed)
                           : calls.worst.HasRoots    ? "unbounded"
                                                     : "unknown";
  switch (calls.stack.Kind) {
    case StackKind::Hardware: {
      std::string line = used + " of " + Plural(calls.stack.Levels, "level", "levels");
      // An empty Exceeds means no verdict and adds no words. When the verdict is set without a
      // level count there is no number to exceed by, so the text speaks of recursion instead.
      if (calls.verdict.Exceeds.value_or(false)) {
        line += calls.verdict.LevelsUsed
                    ? ": exceeds the hardware stack by " + std::to_string(calls.verdict.ExceedsBy)
                    : ": recursion can exceed the hardware stack";
      }
      return line + " (device pattern " + Shown(calls.stack.Pattern) + ")";
    }
    // A software stack has no level limit to hold the depth against, so no verdict is printed
    // here.
    case StackKind::Software:
      return used + " levels; software stack, no level limit (device pattern " +
             Shown(calls.stack.Pattern) + ")";
    case StackKind::Unknown:
      break;
  }
  // Reached for an unknown stack kind; the device name is quoted because no pattern can be shown
  // for it.
  return used + " levels; the stack of device \"" + Shown(calls.deviceName) +
         "\" is unknown (depth only)";
}

}  // namespace

// Writes one object whose keys stay the same from run to run, apart from unreachedRecursion. The
// graph's lists are written even when error is set, so a reader should look at "error" before
// trusting an empty list.
void WriteCallsJson(JsonWriter& w, const CallsSection& calls) {
  const CallGraph& graph = calls.graph;
  w.BeginObject();
  w.Key("error").Text(calls.error);
  w.Key("warnings").BeginArray();
  for (const std::string& warning : graph.Warnings) w.Text(warning);
  // Warnings of the graph and of the device table share one array, the graph's first.
  for (const std::string& warning : calls.deviceTableWarnings) {
    w.Text(warning);  // it names its file
  }
  w.EndArray();
  w.Key("rootsFrom").Text(graph.RootsFrom == RootSource::Table ? "table" : "code");
  w.Key("roots").BeginArray();
  for (const CallRoot& root : graph.Roots) {
    w.BeginObject();
    w.Key("name").Text(graph.Routines[root.Routine].Name);
    // A recursive root has no finite depth, so it gets null and root.Depth is not shown.
    w.Key("depth").Number(root.Recursive ? std::nullopt : std::optional(root.Depth));
    // Each root's chain is a view of the graph's shared one; copied out here, one at a time.
    const std::vector<std::uint32_t> deepest = root.DeepestPath.ToVector();
    // The same chain is written twice: deepestPath as plain names, and path with where each call
    // was seen.
    WriteNames(w.Key("deepestPath"), graph, deepest);
    WritePath(w.Key("path"), graph, deepest);
    w.Key("bytes").Number(root.Bytes);
    // The path that needs the most bytes can differ from the deepest one, so it has a list of its
    // own.
    WriteNames(w.Key("bytesPath"), graph, root.BytesPath.ToVector());
    w.EndObject();
  }
  w.EndArray();
  // Without a graph the worst case says nothing about the program, so levels and bytes become null
  // below.
  const bool graphRead = !calls.error;
  w.Key("worstCase").BeginObject();
  w.Key("levels").Number(graphRead ? calls.worst.Levels : std::nullopt);
  // Tells apart the two reasons for null levels. Roots without a level count give true; no roots
  // at all, or a failed graph, give false.
  w.Key("unbounded").Bool(graphRead && calls.worst.HasRoots && !calls.worst.Levels);
  w.Key("bytes").Number(graphRead ? calls.worst.Bytes : std::nullopt);
  w.EndObject();
  w.Key("room").Number(calls.room);
  // Stays null for a source that is neither of the two below.
  std::optional<std::string> roomFrom;
  if (calls.roomFigure.Source == RoomSource::StartupCode) roomFrom = "startupCode";
  if (calls.roomFigure.Source == RoomSource::DeviceRam) roomFrom = "deviceRam";
  w.Key("roomFrom").Text(roomFrom);
  w.Key("stackStart").Number(calls.roomFigure.Startup.Pointer);
  w.Key("stackLimit").Number(calls.roomFigure.Startup.Limit);
  w.Key("stackKind").Text(StackKindName(calls.stack.Kind));
  w.Key("stackLevels").Number(calls.verdict.LevelsAvailable);
  w.Key("exceedsStack").Number(graphRead ? calls.verdict.Exceeds : std::nullopt);
  w.Key("recursion").BeginArray();
  // A cycle lists each member as the graph holds it, without repeating the first at the end as the
  // text does.
  for (const auto& cycle : graph.Cycles) WriteNames(w, graph, cycle);
  w.EndArray();
  // Only when there is any, so that a report without it keeps its shape.
  if (!graph.UnreachedCycles.empty()) {
    w.Key("unreachedRecursion").BeginArray();
    for (const auto& cycle : graph.UnreachedCycles) WriteNames(w, graph, cycle);
    w.EndArray();
  }
  WriteNames(w.Key("unknownNames"), graph, graph.UnknownNames);
  w.Key("edges").BeginArray();
  // Edges name their ends, not their indices, so a reader matches them to the "routines" entries
  // by name.
  for (const CallEdge& edge : graph.Edges) {
    w.BeginObject();
    w.Key("from").Text(graph.Routines[edge.From].Name);
    w.Key("to").Text(graph.Routines[edge.To].Name);
    w.Key("seen").Text(EdgeSeenName(edge.Seen));
    w.EndObject();
  }
  w.EndArray();
  w.Key("routines").BeginArray();
  for (const CallGraphRoutine& r : graph.Routines) {
    w.BeginObject();
    w.Key("name").Text(r.Name);
    // Null tells the reader that the routine table does not hold this routine, so its module is
    // not known.
    w.Key("module").Text(r.Known ? std::optional(r.Module) : std::nullopt);
    WriteNames(w.Key("callers"), graph, r.Callers);
    WriteNames(w.Key("callees"), graph, r.Callees);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

// Writes the device, RAM and ROM figures as one object. An error does not stop it: the figures
// gathered are still written next to "error", and a reader must take them as possibly incomplete.
void WriteMemoryJson(JsonWriter& w, const MemorySection& memory) {
  const RamSummary& ram = memory.ram;
  const RomSummary& rom = memory.rom;
  // One shape for the four kinds of RAM total, so that data, work cells, registers and constants
  // can be read by the same code.
  const auto kindTotal = [&](const char* key, const RamKindTotal& total) {
    w.Key(key).BeginObject();
    w.Key("bytes").Number(total.Bytes);
    w.Key("distinctBytes").Number(total.DistinctBytes);
    w.Key("variables").Number(total.Variables);
    w.EndObject();
  };
  // Used for work cells, registers and constants, which may belong to a routine; "routine" is null
  // when they do not. The "globals" array is written separately below because its rows have no
  // such key.
  const auto rows = [&](const char* key, const std::vector<GlobalRam>& list) {
    w.Key(key).BeginArray();
    for (const GlobalRam& g : list) {
      w.BeginObject();
      w.Key("name").Text(g.Name);
      w.Key("module").Text(g.Module);
      w.Key("routine").Text(g.Routine.empty() ? std::nullopt : std::optional(g.Routine));
      w.Key("size").Number(g.Size);
      w.Key("address").Number(g.Address);
      w.EndObject();
    }
    w.EndArray();
  };
  w.BeginObject();
  w.Key("error").Text(memory.error);
  w.Key("device").BeginObject();
  w.Key("name").Text(memory.device.Name);
  w.Key("inTable").Bool(memory.device.Listed);
  w.Key("notInTable").TextArray(memory.device.NotInTable);
  w.EndObject();
  w.Key("ram").BeginObject();
  w.Key("bytes").Number(ram.Bytes);
  w.Key("distinctBytes").Number(ram.DistinctBytes);
  kindTotal("data", ram.Data);
  kindTotal("workCells", ram.WorkCells);
  kindTotal("registers", ram.Registers);
  kindTotal("constants", ram.Constants);
  w.Key("capacity").Number(ram.Capacity ? std::optional<std::uint64_t>(*ram.Capacity)
                                        : std::nullopt);
  // Taken from the distinct bytes and not from the sum, so that bytes used by more than one
  // variable do not raise the percentage twice.
  w.Key("dataPercent").Number(PercentOf(ram.Data.DistinctBytes, ram.Capacity));
  w.Key("byModule").BeginArray();
  for (const ModuleRam& m : ram.ByModule) {
    w.BeginObject();
    w.Key("module").Text(m.Module);
    w.Key("bytes").Number(m.Bytes);
    w.Key("distinctBytes").Number(m.DistinctBytes);
    w.Key("variables").Number(m.Variables);
    w.EndObject();
  }
  w.EndArray();
  w.Key("byRoutine").BeginArray();
  for (const RoutineRam& routine : ram.ByRoutine) {
    w.BeginObject();
    w.Key("routine").Text(routine.Routine);
    w.Key("module").Text(routine.Module);
    w.Key("bytes").Number(routine.Bytes);
    w.Key("variables").BeginArray();
    for (const RamVariable& v : routine.Variables) {
      w.BeginObject();
      w.Key("name").Text(v.Name);
      w.Key("kind").Text(v.Parameter ? "parameter" : "local");
      w.Key("size").Number(v.Size);
      w.Key("address").Number(v.Address);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("globals").BeginArray();
  for (const GlobalRam& g : ram.Globals) {
    w.BeginObject();
    w.Key("name").Text(g.Name);
    w.Key("module").Text(g.Module);
    w.Key("size").Number(g.Size);
    w.Key("address").Number(g.Address);
    w.EndObject();
  }
  w.EndArray();
  rows("workCellVariables", ram.CompilerCells);
  rows("registerVariables", ram.RegisterVariables);
  rows("constantVariables", ram.ConstantVariables);
  w.EndObject();
  w.Key("rom").BeginObject();
  w.Key("units").Number(rom.Units);
  // An unknown unit is written as null, not as a word, so a reader need not know a special name
  // for it.
  w.Key("unit").Text(rom.Unit == RomUnit::Unknown ? std::nullopt
                                                  : std::optional(std::string(RomUnitName(rom.Unit))));
  w.Key("bytes").Number(RomBytes(rom.Units, rom.Unit));
  // A count of instructions is given for the Pc16 unit alone; other units leave the key with null.
  w.Key("instructions")
      .Number(rom.Unit == RomUnit::Pc16 ? std::optional(RomInstructions(rom.Units)) : std::nullopt);
  w.Key("capacity").Number(rom.Capacity ? std::optional<std::uint64_t>(*rom.Capacity)
                                        : std::nullopt);
  w.Key("capacityBytes").Number(rom.Capacity ? RomBytes(*rom.Capacity, rom.Unit) : std::nullopt);
  w.Key("byModule").BeginArray();
  for (const ModuleRom& m : rom.ByModule) {
    w.BeginObject();
    w.Key("module").Text(m.Module);
    w.Key("units").Number(m.Units);
    // A module's units are converted with the unit of the whole ROM summary, since that is the one
    // unit all its figures share.
    w.Key("bytes").Number(RomBytes(m.Units, rom.Unit));
    w.Key("routines").Number(m.Routines);
    w.EndObject();
  }
  w.EndArray();
  w.Key("routines").BeginArray();
  for (const RomRoutine& routine : rom.Routines) {
    w.BeginObject();
    w.Key("name").Text(routine.Name);
    w.Key("module").Text(routine.Module);
    w.Key("address").Number(routine.Address);
    // Left in the units named by "unit" above; there is no byte figure here as there is for
    // modules, so a reader must convert it.
    w.Key("size").Number(routine.Size);
    w.EndObject();
  }
  w.EndArray();
  w.Key("unreadable").TextArray(rom.Unreadable);
  w.EndObject();
  w.EndObject();
}

// Prints the roots with their chains, the worst case, the device verdict, recursion, warnings, and
// then the callers and callees of the unit's routines.
void PrintCalls(std::ostream& out, const CallsSection& calls) {
  const CallGraph& graph = calls.graph;
  out << "\nCall graph\n";
  if (calls.error) {
    out << "  No call graph: " << Shown(ErrorBoxText(*calls.error)) << "\n";
    // Leaves before the unit's routines as well, since their callers and callees come from the
    // same graph.
    return;
  }
  if (graph.RootsFrom == RootSource::Code) {
    out << "  From the compiled code only: there is no caller table, the roots are main and the "
           "interrupt entries\n";
  }
  for (const CallRoot& root : graph.Roots) {
    out << "  Root " << Shown(graph.Routines[root.Routine].Name) << ": depth "
        << (root.Recursive ? std::string("unbounded (recursion)") : std::to_string(root.Depth));
    // The interrupt's extra level is printed beside the depth and not added to it: a root of depth
    // 3 reads "depth 3 + 1 for the interrupt's return address".
    if (!root.IsMain) out << " + 1 for the interrupt's return address";
    out << "\n"
        << Wrapped("    deepest path: ", MarkedParts(graph, root.DeepestPath.ToVector()), " > ")
        << "\n";
    if (root.Bytes) {
      // The label is completed first because Wrapped indents the following lines by its width,
      // which changes with the number of bytes.
      const std::string label = "    stack bytes: " + WithThousands(*root.Bytes) + " B" +
                                (root.IsMain ? "" : " (4 for the interrupt's entry)") + " through ";
      out << Wrapped(label, MarkedParts(graph, root.BytesPath.ToVector()), " > ") << "\n";
    }
  }
  if (graph.Roots.empty()) out << "  No roots: the caller table is empty\n";
  // Uses the same three cases as StackLine: a number, recursion, or no root. The remark about a
  // missing main root is left out when there are no roots at all, as the line above has said that
  // already.
  out << "  Worst case: "
      << (calls.worst.Levels     ? Plural(*calls.worst.Levels, "level", "levels")
          : calls.worst.HasRoots ? std::string("unbounded (recursion)")
                                 : std::string("unknown (no root)"))
      << (calls.worst.HasMain || graph.Roots.empty() ? "" : " (no main root)") << "\n";
  // Room for the stack is mentioned only when there is a byte figure to hold against it.
  if (calls.worst.Bytes) {
    out << "  " << Shown(StackBytesText(graph, calls.room)) << "\n";
    if (calls.room) out << "  Room for the stack: " << StackRoomSourceText(calls.roomFigure) << "\n";
  }
  out << "  Device " << Shown(calls.deviceName) << ": " << StackLine(calls) << "\n";
  // The first routine is printed again after the path to close the loop, so a cycle must hold at
  // least one routine: front() on an empty one is undefined.
  for (const auto& cycle : graph.Cycles) {
    out << "  Recursion: " << Shown(JoinPath(graph, cycle)) << " > "
        << Shown(graph.Routines[cycle.front()].Name) << "\n";
  }
  for (const auto& cycle : graph.UnreachedCycles) {
    out << "  Recursion no root reaches: " << Shown(JoinPath(graph, cycle)) << " > "
        << Shown(graph.Routines[cycle.front()].Name) << "\n";
  }
  if (!graph.UnknownNames.empty()) {
    std::vector<std::string> names;
    for (const std::uint32_t r : graph.UnknownNames) names.push_back(Shown(graph.Routines[r].Name));
    out << Wrapped("  Not in the routine table: ", names, ", ") << "\n";
  }
  for (const std::string& w : graph.Warnings) out << "  Warning: " << Shown(w) << "\n";
  for (const std::string& w : calls.deviceTableWarnings) {
    out << "  Warning: " << Shown(w) << "\n";
  }
  out << "\nCalls of the unit's routines\n";
  if (calls.unitRoutines.Empty()) out << "  (none)\n";
  for (const std::string_view name : calls.unitRoutines) {
    const auto r = graph.Find(name);
    // A unit routine can be missing from the graph. It gets a line that says so, and the loop goes
    // on to the next name.
    if (!r) {
      out << "  " << Shown(name) << ": in neither the caller table nor the compiled code\n";
      continue;
    }
    out << "  " << RoutineWithModule(graph, *r) << "\n"
        << ListWithModules("    callers: ", graph, graph.Routines[*r].Callers) << "\n"
        << ListWithModules("    callees: ", graph, graph.Routines[*r].Callees) << "\n";
  }
}

// The check passes exactly when there are no reasons against it; "reasons" is written either way,
// as an empty array after a pass.
void WriteCheckJson(JsonWriter& w, const std::vector<std::string>& failures) {
  w.BeginObject();
  w.Key("passed").Bool(failures.empty());
  w.Key("reasons").TextArray(failures);
  w.EndObject();
}

// Unlike PrintCalls, this goes on after an error and prints the figures that were gathered, under
// a line saying the listing was not read whole.
void PrintMemory(std::ostream& out, const MemorySection& memory) {
  const RamSummary& ram = memory.ram;
  const RomSummary& rom = memory.rom;
  out << "\nMemory\n";
  if (memory.error) {
    out << "  The listing could not be read whole: " << Shown(ErrorBoxText(*memory.error)) << "\n";
  }
  const DeviceInfo& device = memory.device;
  out << "  Device " << Shown(device.Name);
  // Three cases: the device is in the table, it is known by its family's rule when nothing is
  // listed as missing, or the names of what the table lacks for it follow.
  if (device.Listed) {
    out << ": in the device table\n";
  } else if (device.NotInTable.empty()) {
    out << ": by its family's rule\n";
  } else {
    out << ": not in the device table for";
    for (const std::string& key : device.NotInTable) out << " " << key;
    out << "\n";
  }
  // The work cells are part of the data total, not an addition to it, so the two figures must not
  // be summed.
  out << "  " << DataRamText(ram) << ": " << Plural(ram.Data.Bytes, "byte", "bytes")
      << " summed in " << Plural(ram.Data.Variables, "variable", "variables") << ", of them "
      << "compiler work cells " << Plural(ram.WorkCells.Bytes, "byte", "bytes") << " ("
      << Plural(ram.WorkCells.DistinctBytes, "distinct byte", "distinct bytes") << ")\n";
  out << "  Registers: " << Plural(ram.Registers.Bytes, "byte", "bytes") << " in "
      << Plural(ram.Registers.Variables, "variable", "variables") << ", "
      << Plural(ram.Registers.DistinctBytes, "distinct byte", "distinct bytes") << "\n";
  out << "  Constants in program memory: " << Plural(ram.Constants.Bytes, "byte", "bytes")
      << " in " << Plural(ram.Constants.Variables, "variable", "variables") << ", "
      << Plural(ram.Constants.DistinctBytes, "distinct byte", "distinct bytes") << "\n";
  out << "  (" << kDistinctExplained << ")\n";
  // The line is left open, because names of unreadable routines may follow on it; the next heading
  // therefore starts with two line breaks.
  out << "  " << RomText(rom) << " in " << Plural(rom.Routines.size(), "routine", "routines");
  if (!rom.Unreadable.empty()) {
    out << "; address or size unreadable, counted nowhere:";
    for (const std::string& name : rom.Unreadable) out << " " << Shown(name);
  }
  out << "\n\nData RAM by module (variables of no routine, largest first)\n";
  if (ram.ByModule.empty()) out << "  (none)\n";
  for (const ModuleRam& m : ram.ByModule) {
    out << "  " << Shown(m.Module) << ": " << Plural(m.Bytes, "byte", "bytes") << ", "
        << Plural(m.DistinctBytes, "distinct byte", "distinct bytes") << ", "
        << Plural(m.Variables, "variable", "variables") << "\n";
  }
  out << "\nData RAM by routine (largest first)\n";
  if (ram.ByRoutine.empty()) out << "  (none)\n";
  for (const RoutineRam& r : ram.ByRoutine) {
    out << "  " << Shown(r.Routine) << " (" << Shown(r.Module)
        << "): " << Plural(r.Bytes, "byte", "bytes") << "\n";
    for (const RamVariable& v : r.Variables) {
      out << "    " << (v.Parameter ? "parameter " : "local ") << Shown(v.Name) << ": "
          << Plural(v.Size, "byte", "bytes") << " at " << Hex(v.Address) << "\n";
    }
  }
  // An empty list still prints its heading and "(none)". A variable of a routine is shown as "name
  // (Module.Routine)", any other as "name (Module)".
  const auto printRows = [&](const char* heading, const std::vector<GlobalRam>& rows) {
    out << "\n" << heading << "\n";
    if (rows.empty()) out << "  (none)\n";
    for (const GlobalRam& g : rows) {
      out << "  " << Shown(g.Name) << " (" << Shown(g.Module);
      if (!g.Routine.empty()) out << "." << Shown(g.Routine);
      out << "): " << Plural(g.Size, "byte", "bytes") << " at " << Hex(g.Address) << "\n";
    }
  };
  printRows("Globals (data RAM, largest first)", ram.Globals);
  printRows("Compiler work cells (data RAM)", ram.CompilerCells);
  printRows("Registers", ram.RegisterVariables);
  printRows("Constants in program memory", ram.ConstantVariables);
  out << "\nROM by module\n";
  if (rom.ByModule.empty()) out << "  (none)\n";
  for (const ModuleRom& m : rom.ByModule) {
    // Sizes here are in ROM units; RomAmountText gets the unit with each amount so that it can
    // word it.
    out << "  " << Shown(m.Module) << ": " << RomAmountText(m.Units, rom.Unit) << " in "
        << Plural(m.Routines, "routine", "routines") << "\n";
  }
  out << "\nROM by routine (largest first)\n";
  if (rom.Routines.empty()) out << "  (none)\n";
  for (const RomRoutine& r : rom.Routines) {
    out << "  " << Shown(r.Name) << " (" << Shown(r.Module)
        << "): " << RomAmountText(r.Size, rom.Unit) << " at " << Hex(r.Address) << "\n";
  }
}

// The labels are padded to the same width so that the values line up. Each part reports its own
// failure, so a failed call graph does not hide the memory figures, nor the other way round.
void PrintSummaryLines(std::ostream& out, const CallsSection& calls, const MemorySection& memory) {
  out << "Stack:             ";
  if (calls.error) {
    out << "no call graph: " << Shown(ErrorBoxText(*calls.error)) << "\n";
  } else {
    out << StackLine(calls) << "\n";
  }
  const RamSummary& ram = memory.ram;
  const RomSummary& rom = memory.rom;
  // RAM and ROM come from the same reading, so one error line stands for both.
  if (memory.error) {
    out << "RAM, ROM:          the listing could not be read whole: "
        << Shown(ErrorBoxText(*memory.error)) << "\n";
  } else {
    out << "RAM:               " << DataRamText(ram) << " in "
        << Plural(ram.Data.Variables, "variable", "variables") << "\n";
    // "ROM 120 B of 32,768 (0%)" after a label that already says ROM.
    std::string romText = RomText(rom);
    // The prefix is tested before it is cut, so a text that starts otherwise is left whole.
    if (romText.starts_with("ROM ")) romText.erase(0, 4);
    out << "ROM:               " << romText << " in "
        << Plural(rom.Routines.size(), "routine", "routines") << "\n";
  }
  // The figures above rest on the device table: what of it was skipped belongs beside them.
  for (const std::string& w : calls.deviceTableWarnings) {
    out << "Warning:           " << Shown(w) << "\n";
  }
}

}  // namespace vantrel
