/*
 * Writes one Report as a complete, self-contained HTML page. PrintHtml opens the page, prints the
 * header, then the call, memory, routine, global and project sections as far as the report holds
 * them, and closes it. The section printers keep no state: each reads its part of the report and
 * appends to the same stream, so the order of the calls is the order on the page. Text from the
 * report passes through HtmlText once on its way out, and bars come from HtmlBar or
 * PrintStackedBar. The class names written by the section printers have to match the style sheet
 * in BeginHtmlPage.
 */
#include "app/report_html.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "app/report_calls.h"
#include "app/report_compiled.h"
#include "app/report_project.h"
#include "content/report_content.h"
#include "reading/project_units.h"
#include "support/display_text.h"
#include "support/errors.h"
#include "support/integer_parse.h"

namespace vantrel {

namespace {

// Long tables stay readable: the largest entries are the ones a person acts on.
constexpr std::size_t kMaxBarRows = 200;

// Writes a titled list, or "(none)" when it is empty, so that a reader can tell an empty list from
// one that was not printed. The entries are escaped here, but the heading goes out as it is and
// must already be valid HTML text.
void PrintList(std::ostream& out, const char* heading, const StringList& list) {
  out << "<div class=\"list\"><h4>" << heading << "</h4>";
  if (list.Empty()) {
    out << "<p class=\"none\">(none)</p></div>\n";
    return;
  }
  out << "<ul>";
  for (std::string_view entry : list) out << "<li>" << HtmlText(entry) << "</li>";
  out << "</ul></div>\n";
}

// Dereferences report.build without a test, so a report needs a build before it can be printed.
// The section is written even when the reload failed, since this is where the failure is told.
void PrintHeader(std::ostream& out, const Report& report) {
  const ProjectPaths& p = report.build->Paths;
  out << "<section id=\"header\"><h2>Project</h2><table class=\"facts\">\n";
  // The rows point at the strings instead of copying them; they are used only within this call,
  // while the report still holds the strings.
  const std::pair<const char*, const std::string*> rows[] = {
      {"Project file", &p.ProjectFile}, {"Unit file", &p.UnitFile},
      {"Listing file", &p.ListingFile}, {"Caller table file", &p.CallerTableFile},
      {"Device", &report.deviceName},
  };
  for (const auto& [label, value] : rows) {
    out << "<tr><th>" << label << "</th><td>" << HtmlText(*value) << "</td></tr>\n";
  }
  out << "</table>\n";
  for (const std::string& message : report.messages) {
    out << "<p class=\"message\">" << HtmlText(message) << "</p>\n";
  }
  for (const std::string& warning : report.warnings) {
    out << "<p class=\"message\">Warning: " << HtmlText(warning) << "</p>\n";
  }
  // This is independent of report.messages and report.warnings: all three can appear together,
  // with the failure last.
  if (report.error) {
    out << "<p class=\"error\" id=\"failure\">The reload failed: "
        << HtmlText(FailureLine(*report.error, report.errorLocation)) << "</p>\n";
  }
  out << "</section>\n";
}

// One line of a bar table. PrintBars writes both strings raw, so whoever fills a row has to run
// HtmlText over each name that goes into it; a second pass would show the entities themselves.
struct BarRow {
  std::string name;    // already escaped
  std::string detail;  // already escaped
  std::uint64_t value = 0;
};

// Draws the rows in the order given, each bar relative to the largest value: 50, 20 and 5 give
// bars of 100, 40 and 10 percent. Nothing is sorted here, so the caller must pass the largest
// entries first for the cut at kMaxBarRows to drop the small ones.
void PrintBars(std::ostream& out, const char* heading, const std::vector<BarRow>& rows) {
  out << "<h3>" << heading << "</h3>\n";
  if (rows.empty()) {
    out << "<p class=\"none\">(none)</p>\n";
    return;
  }
  // The maximum is taken over all rows, including those past the cut. If all values are 0 it stays
  // 0, which HtmlBar draws as empty bars.
  std::uint64_t max = 0;
  for (const BarRow& r : rows) max = std::max(max, r.value);
  out << "<table class=\"bars\">\n";
  for (std::size_t i = 0; i < rows.size() && i < kMaxBarRows; ++i) {
    const BarRow& r = rows[i];
    out << "<tr><th>" << r.name << "</th><td class=\"num\">" << r.value << "</td><td>"
        << HtmlBar(r.value, max) << "</td><td class=\"detail\">" << r.detail << "</td></tr>\n";
  }
  out << "</table>\n";
  // With 230 rows, 200 are drawn and this line reports the other 30, so a shortened table is not
  // taken for the whole.
  if (rows.size() > kMaxBarRows) {
    out << "<p class=\"none\">" << rows.size() - kMaxBarRows
        << " smaller entries are left out; the JSON report holds them all.</p>\n";
  }
}

// Draws totals first, then the breakdowns by module, routine and variable. An error does not end
// the section: it is stated at the top and the figures that were gathered still follow.
void PrintMemoryHtml(std::ostream& out, const MemorySection& memory) {
  const RamSummary& ram = memory.ram;
  const RomSummary& rom = memory.rom;
  out << "<section id=\"memory\"><h2>Memory</h2>\n";
  if (memory.error) {
    out << "<p class=\"error\">The listing could not be read whole: "
        << HtmlText(ErrorBoxText(*memory.error)) << "</p>\n";
  }
  // One scale for the three kinds: the device's data RAM where known, so that each bar shows
  // how much of the part it takes.
  const std::uint64_t ramScale =
      std::max<std::uint64_t>({ram.Capacity.value_or(0), ram.Data.DistinctBytes,
                               ram.Registers.DistinctBytes, ram.Constants.DistinctBytes});
  // The text is escaped inside, so callers pass it plain. The bar's length comes from
  // DistinctBytes, not from the summed Bytes, so memory shared by several variables is not counted
  // twice in it.
  const auto kindRow = [&](const char* name, const std::string& text, const RamKindTotal& total,
                           bool over) {
    out << "<tr><th>" << name << "</th><td>" << HtmlText(text) << "</td><td>"
        << HtmlBar(total.DistinctBytes, ramScale, over) << "</td></tr>";
  };
  // The row's heading names the figure, so its text starts with the amount.
  const auto afterLabel = [](std::string text, std::string_view label) {
    // Text that does not begin with the label is returned unchanged, so a different wording costs
    // a repeated word and never loses part of the figure.
    if (text.starts_with(label)) text.erase(0, label.size());
    return text;
  };
  out << "<table class=\"facts\">";
  // The bar turns to the "over" colour only when a capacity is known and exceeded. Data RAM
  // exactly equal to the capacity still counts as fitting.
  kindRow("data RAM",
          afterLabel(DataRamText(ram), "data RAM ") + ", " + WithThousands(ram.Data.Bytes) +
              " B summed; compiler work cells " + WithThousands(ram.WorkCells.DistinctBytes) + " B",
          ram.Data, ram.Capacity && ram.Data.DistinctBytes > *ram.Capacity);
  kindRow("registers", WithThousands(ram.Registers.DistinctBytes) + " B", ram.Registers, false);
  kindRow("constants", WithThousands(ram.Constants.DistinctBytes) + " B in program memory",
          ram.Constants, false);
  // The larger of capacity and use is the scale. With 1000 units of capacity, 250 used gives a
  // quarter bar; 1200 used makes 1200 the scale, so the bar is full and marked as over. Without a
  // known capacity the bar is full for any use above 0.
  const std::uint64_t romScale = std::max<std::uint64_t>(rom.Capacity.value_or(0), rom.Units);
  out << "<tr><th>ROM</th><td>" << HtmlText(afterLabel(RomText(rom), "ROM ")) << " in "
      << Plural(rom.Routines.size(), "routine", "routines") << "</td><td>"
      << HtmlBar(rom.Units, romScale, rom.Capacity && rom.Units > *rom.Capacity)
      << "</td></tr></table>\n<p class=\"none\">" << HtmlText(kDistinctExplained) << "</p>\n";
  // The modules' data RAM side by side in one bar, largest first, each as wide as its share.
  const std::vector<std::pair<std::string, std::uint64_t>>& modules = memory.dataRamOfModules;
  std::uint64_t modulesTotal = 0;
  for (const auto& m : modules) modulesTotal += m.second;
  // Guards the division below: with no modules, or only modules of size 0, there is no share to
  // compute and the bar is left out.
  if (modulesTotal > 0) {
    out << "<h3>Data RAM by module</h3>\n<div class=\"tree\">";
    for (std::size_t i = 0; i < modules.size() && i < kMaxBarRows; ++i) {
      const auto& [name, size] = modules[i];
      // A module with 300 of 1200 bytes gets 25.00 percent. The total covers all modules, so when
      // there are more than kMaxBarRows the drawn ones keep their true share and the bar ends
      // short of its full width.
      const double share = 100.0 * static_cast<double>(size) / static_cast<double>(modulesTotal);
      char width[32];
      std::snprintf(width, sizeof width, "%.2f", share);
      out << "<span style=\"width:" << width << "%\" title=\"" << HtmlText(name) << ": "
          << WithThousands(size) << " B\">" << HtmlText(name) << "</span>";
    }
    out << "</div>\n";
  }
  if (!rom.Unreadable.empty()) {
    out << "<p class=\"message\">Address or size unreadable, counted nowhere:";
    for (const std::string& name : rom.Unreadable) out << " " << HtmlText(name);
    out << "</p>\n";
  }
  // One vector serves all the tables below. It has to be cleared before each refill, or the rows
  // of the previous table would appear again in the next.
  std::vector<BarRow> rows;
  for (const ModuleRam& m : ram.ByModule) {
    // The bar shows the summed bytes, while the detail text gives the distinct bytes, so the two
    // numbers in a row may differ.
    rows.push_back({HtmlText(m.Module),
                    Plural(m.DistinctBytes, "distinct byte", "distinct bytes") + ", " +
                        Plural(m.Variables, "variable", "variables"),
                    m.Bytes});
  }
  PrintBars(out, "Data RAM by module (variables of no routine)", rows);
  rows.clear();
  for (const RoutineRam& r : ram.ByRoutine) {
    // The detail is built as HTML from the start: module and variable names are escaped as they
    // are appended, because PrintBars will not do it.
    std::string detail = HtmlText(r.Module) + ":";
    for (const RamVariable& v : r.Variables) {
      detail += " " + HtmlText(v.Name) + (v.Parameter ? " (parameter)" : "") + " " +
                std::to_string(v.Size) + ";";
    }
    rows.push_back({HtmlText(r.Routine), std::move(detail), r.Bytes});
  }
  PrintBars(out, "Data RAM by routine", rows);
  rows.clear();
  for (const GlobalRam& g : ram.Globals) {
    rows.push_back({HtmlText(g.Name), HtmlText(g.Module), g.Size});
  }
  PrintBars(out, "Globals (data RAM)", rows);
  rows.clear();
  for (const GlobalRam& g : ram.CompilerCells) {
    rows.push_back({HtmlText(g.Name), HtmlText(g.Module), g.Size});
  }
  PrintBars(out, "Compiler work cells (data RAM)", rows);
  rows.clear();
  for (const GlobalRam& g : ram.RegisterVariables) {
    rows.push_back({HtmlText(g.Name), HtmlText(g.Module), g.Size});
  }
  PrintBars(out, "Registers", rows);
  rows.clear();
  for (const GlobalRam& g : ram.ConstantVariables) {
    rows.push_back({HtmlText(g.Name), HtmlText(g.Module), g.Size});
  }
  PrintBars(out, "Constants in program memory", rows);
  rows.clear();
  for (const ModuleRom& m : rom.ByModule) {
    rows.push_back({HtmlText(m.Module), Plural(m.Routines, "routine", "routines"), m.Units});
  }
  // The sizes are printed without conversion, so the heading has to say whether they are bytes or
  // the listing's own units.
  PrintBars(out,
            rom.Unit == RomUnit::Byte ? "ROM by module (bytes)" : "ROM by module (listing units)",
            rows);
  rows.clear();
  for (const RomRoutine& r : rom.Routines) {
    rows.push_back({HtmlText(r.Name), HtmlText(r.Module), r.Size});
  }
  PrintBars(out,
            rom.Unit == RomUnit::Byte ? "ROM by routine (bytes)" : "ROM by routine (listing units)",
            rows);
  out << "</section>\n";
}

// Joins the routine names of a path with an escaped "greater than" sign. The result is finished
// HTML and must not go through HtmlText again. The path holds indexes into graph.Routines, and an
// empty path gives an empty string.
std::string PathText(const CallGraph& graph, const std::vector<std::uint32_t>& path) {
  std::string text;
  for (const std::uint32_t r : path) {
    if (!text.empty()) text += " &gt; ";
    text += HtmlText(graph.Routines[r].Name);
  }
  return text;
}

// One segment of the worst case's stacked bar.
struct StackShare {
  std::string label;  // already escaped
  // Levels or bytes, according to the unit passed to PrintStackedBar; all shares of one bar must
  // use the same unit, since they are added up.
  std::uint64_t value = 0;
};

// The worst case as one bar of main and each interrupt side by side against the room the stack
// has (its levels or bytes); what lies beyond the room is drawn past a red limit mark.
void PrintStackedBar(std::ostream& out, const std::vector<StackShare>& shares,
                     std::optional<std::uint64_t> room, const char* unit) {
  // Example with shares 5, 3 and 2. With room for 16 the scale is 16 and the segments take 31.25,
  // 18.75 and 12.5 percent, leaving the rest as free room. With room for 8 the scale is the total,
  // 10: the segments fill the bar and the limit mark stands at 80 percent.
  std::uint64_t total = 0;
  for (const StackShare& share : shares) total += share.value;
  const std::uint64_t scale = std::max<std::uint64_t>(total, room.value_or(0));
  // Without this, percent would divide by zero. Nothing at all is written in that case, not even
  // the scale line.
  if (scale == 0) return;
  const auto percent = [&](std::uint64_t value) {
    return static_cast<double>(value) * 100.0 / static_cast<double>(scale);
  };
  out << "<div class=\"stacked\">";
  for (std::size_t i = 0; i < shares.size(); ++i) {
    // The remainder picks one of the four segment colours s0 to s3 in the style sheet, so a fifth
    // share starts again with the first colour. A further colour needs both places changed.
    out << "<span class=\"seg s" << i % 4 << "\" style=\"width:" << percent(shares[i].value)
        << "%\" title=\"" << shares[i].label << " " << shares[i].value << " " << unit << "\">"
        << shares[i].label << "</span>";
  }
  // The mark is drawn only when the total is beyond the room; a total equal to the room fits and
  // gets none.
  if (room && total > *room) {
    out << "<span class=\"limit\" style=\"left:" << percent(*room) << "%\"></span>";
  }
  out << "</div>\n<p class=\"scale\">" << total << " " << unit;
  if (room) out << " of " << *room << (total > *room ? ": exceeds the stack" : "");
  out << "</p>\n";
}

// A chain of calls, each call marked with where it was seen.
std::string ChainHtml(const CallGraph& graph, const std::vector<std::uint32_t>& path) {
  // Builds finished HTML. Unlike PathText, which only names the routines, this looks up each
  // neighbouring pair in the graph to mark how that call is known.
  std::string html = "<ol class=\"chain\">";
  for (std::size_t i = 0; i < path.size(); ++i) {
    html += "<li";
    // The first routine is the start of the chain and has no call leading to it, so the marks
    // begin with the second. A pair for which SeenOf has no answer is drawn as a plain item.
    if (i > 0) {
      if (const std::optional<EdgeSeen> seen = graph.SeenOf(path[i - 1], path[i])) {
        html += std::string(" class=\"seen-") + EdgeSeenName(*seen) + "\" title=\"seen in " +
                (*seen == EdgeSeen::Both   ? "the caller table and the code"
                 : *seen == EdgeSeen::Code ? "the code only"
                                           : "the caller table only") +
                "\"";
      }
    }
    html += ">" + HtmlText(graph.Routines[path[i]].Name) + "</li>";
  }
  return html + "</ol>";
}

// Draws the verdict first, then one bar per root, the stacked worst cases, and the paths and
// cycles that explain them. Level figures and byte figures are optional independently, so either
// stacked bar can be missing.
void PrintCallsHtml(std::ostream& out, const CallsSection& calls) {
  const CallGraph& graph = calls.graph;
  out << "<section id=\"calls\"><h2>Call depth</h2>\n";
  // Without a graph none of the rest can be drawn, so the section is closed here. An early return
  // has to write the closing tag itself, or the following sections would end up nested in this
  // one.
  if (calls.error) {
    out << "<p class=\"error\">No call graph: " << HtmlText(ErrorBoxText(*calls.error))
        << "</p></section>\n";
    return;
  }
  const std::optional<std::uint32_t> levels = calls.verdict.LevelsAvailable;
  // A missing level count has two meanings, which HasRoots separates: with roots present the depth
  // is unbounded, without them there was nothing to start from.
  out << "<table class=\"facts\"><tr><th>Worst case</th><td>"
      << (calls.worst.Levels     ? Plural(*calls.worst.Levels, "level", "levels")
          : calls.worst.HasRoots ? std::string("unbounded (recursion)")
                                 : std::string("unknown (no root)"))
      << "</td></tr><tr><th>Device stack</th><td>";
  switch (calls.stack.Kind) {
    case StackKind::Hardware:
      out << Plural(calls.stack.Levels, "hardware level", "hardware levels");
      break;
    case StackKind::Software:
      out << "software stack, no level limit";
      break;
    case StackKind::Unknown:
      out << "unknown for device " << HtmlText(calls.deviceName) << " (depth only)";
      break;
  }
  out << "</td></tr></table>\n";
  // Exceeds may be unset, which is taken as no statement; only a definite true prints the error.
  if (calls.verdict.Exceeds.value_or(false)) {
    // LevelsUsed being set means a finite excess that can be given as a number. Otherwise
    // recursion is the cause and no number is given.
    out << "<p class=\"error\">"
        << (calls.verdict.LevelsUsed ? "The worst case exceeds the hardware stack by " +
                                           Plural(calls.verdict.ExceedsBy, "level", "levels") + "."
                                     : std::string("Recursion can exceed the hardware stack."))
        << "</p>\n";
  }
  if (graph.Roots.empty()) out << "<p class=\"none\">No roots: the caller table is empty</p>\n";
  // The scale is the device's level count or the deepest root, whichever is larger, so that bars
  // of different roots can be compared. It stays 0 without levels and roots, and HtmlBar accepts
  // that.
  std::uint64_t scale = levels.value_or(0);
  for (const CallRoot& root : graph.Roots) scale = std::max<std::uint64_t>(scale, root.Depth);
  out << "<table class=\"bars\">\n";
  for (const CallRoot& root : graph.Roots) {
    // An interrupt uses one level more than its own call depth, for its return address. An
    // interrupt of depth 3 on a device with 8 levels is shown as "4 / 8" with a half-filled bar.
    const std::uint32_t used = root.Depth + (root.IsMain ? 0 : 1);
    // A recursive root has no finite figure, so it says "unbounded" and gets the whole scale in
    // the "over" colour, whether or not the device's level count is known.
    out << "<tr><th>" << HtmlText(graph.Routines[root.Routine].Name) << "</th><td class=\"num\">"
        << (root.Recursive ? std::string("unbounded") : std::to_string(used))
        << (levels ? " / " + std::to_string(*levels) : std::string()) << "</td><td>"
        << HtmlBar(root.Recursive ? scale : used, scale,
                   root.Recursive || (levels && used > *levels))
        << "</td><td class=\"detail\">"
        << (root.IsMain ? "" : "interrupt, +1 for its return address; ")
        << "deepest: " << PathText(graph, root.DeepestPath.ToVector()) << "</td></tr>\n";
  }
  out << "</table>\n";
  // Drawn only when the worst case is finite. With recursion, the depth of a root would be no true
  // width for its segment.
  if (calls.worst.Levels) {
    std::vector<StackShare> shares;
    for (const CallRoot& root : graph.Roots) {
      // The same extra level per interrupt as in the table above, so that a segment agrees with
      // its row. Main of 5 and interrupts of 2 and 1 give segments 5, 3 and 2. The depth is
      // widened before the addition.
      shares.push_back({HtmlText(graph.Routines[root.Routine].Name),
                        std::uint64_t{root.Depth} + (root.IsMain ? 0 : 1)});
    }
    out << "<h3>Worst case: main + each interrupt</h3>\n";
    PrintStackedBar(out, shares, levels, "levels");
  }
  if (calls.worst.Bytes) {
    std::vector<StackShare> shares;
    for (const CallRoot& root : graph.Roots) {
      // A root without a byte figure still gets an entry, with 0, so the segments keep the order
      // and colours they have in the level bar.
      shares.push_back({HtmlText(graph.Routines[root.Routine].Name), root.Bytes.value_or(0)});
    }
    out << "<h3>Stack in RAM: main + each interrupt, in bytes</h3>\n";
    PrintStackedBar(out, shares, calls.room, "B");
    for (const CallRoot& root : graph.Roots) {
      // A path of fewer than two routines contains no call, so there is no chain worth showing.
      if (root.BytesPath.size() < 2) continue;
      out << "<p class=\"detail\">" << HtmlText(graph.Routines[root.Routine].Name) << " needs "
          << *root.Bytes << " B through</p>" << ChainHtml(graph, root.BytesPath.ToVector()) << "\n";
    }
  }
  // Tells the reader where the roots came from, because it limits what the depths above can
  // account for.
  if (graph.RootsFrom == RootSource::Code) {
    out << "<p class=\"message\">From the compiled code only: there is no caller table, the "
           "roots are main and the interrupt entries.</p>\n";
  }
  for (const CallRoot& root : graph.Roots) {
    // A root that calls nothing has only itself on its path, and its row in the table already says
    // that.
    if (root.DeepestPath.size() < 2) continue;
    out << "<h3>Deepest path of " << HtmlText(graph.Routines[root.Routine].Name) << "</h3>\n"
        << ChainHtml(graph, root.DeepestPath.ToVector()) << "\n";
  }
  // A cycle is stored without repeating its first routine, so that name is added at the end to
  // close the loop: A and B are printed as A, B, A. This reads cycle.front(), so a stored cycle
  // must not be empty.
  for (const auto& cycle : graph.Cycles) {
    out << "<p class=\"message\">Recursion: " << PathText(graph, cycle) << " &gt; "
        << HtmlText(graph.Routines[cycle.front()].Name) << "</p>\n";
  }
  // These cycles are kept apart because no root leads to them, so they are told as a separate
  // message from the recursion above.
  for (const auto& cycle : graph.UnreachedCycles) {
    out << "<p class=\"message\">Recursion no root reaches: " << PathText(graph, cycle)
        << " &gt; " << HtmlText(graph.Routines[cycle.front()].Name) << "</p>\n";
  }
  for (const std::string& w : graph.Warnings) {
    out << "<p class=\"message\">Warning: " << HtmlText(w) << "</p>\n";
  }
  out << "</section>\n";
}

// Called by PrintHtml only after a completed reload, so "(none)" here means a unit without
// routines and not a failed reading.
void PrintRoutines(std::ostream& out, const Report& report) {
  out << "<section id=\"routines\"><h2>Unit routines</h2>\n";
  if (report.routines.empty()) out << "<p class=\"none\">(none)</p>\n";
  for (const RoutineReport& r : report.routines) {
    out << "<details open class=\"routine\"><summary>" << HtmlText(r.name) << " <small>("
        << (r.line ? "line " + std::to_string(*r.line) : std::string("heading not found"))
        << ")</small></summary>\n";
    PrintList(out, "Routine Parameters", r.parameters);
    PrintList(out, "Local Variables of Routine", r.localVariables);
    // Locals that the compiled code keeps although they are absent from the variables section are
    // listed with their home, next to the local variables they complete.
    if (!r.localHomes.empty()) {
      out << "<p class=\"message\">Kept by the compiled code, not in the variables section:";
      for (const auto& [local, home] : r.localHomes) {
        out << " " << HtmlText(local) << " (" << HtmlText(home) << ")";
      }
      out << "</p>\n";
    }
    PrintList(out, "Eliminated Local Vars of Routine", r.eliminatedLocals);
    // Unlike the other lists, this one is left out when empty instead of printing "(none)".
    if (!r.compilerCells.Empty()) {
      PrintList(out, "Compiler's Cells of Routine (no source declares them)", r.compilerCells);
    }
    PrintList(out, "Used Global Identifiers in Routine", r.usedGlobals);
    PrintList(out, "Other Routines called from Routine", r.calledRoutines);
    // An error belongs to its one routine: the lists before it are still printed and the loop goes
    // on with the next routine.
    if (r.error) out << "<p class=\"error\">" << HtmlText(ErrorBoxText(*r.error)) << "</p>\n";
    out << "</details>\n";
  }
  out << "</section>\n";
}

void PrintGlobals(std::ostream& out, const Report& report) {
  // With no globals in the report the whole section is left out, heading included.
  if (report.globals.empty()) return;
  out << "<section id=\"globals\"><h2>Global identifiers</h2>\n";
  for (const GlobalReport& g : report.globals) {
    out << "<div class=\"global\"><h3>Routines using Global Identifier &quot;" << HtmlText(g.name)
        << "&quot;</h3>";
    // An alias is treated like a global here, with a note in front, because it has users to list.
    // A name that is neither gets a statement to that effect, so it is not mistaken for a global
    // that nobody uses.
    if (g.isGlobal || g.isAlias) {
      if (g.isAlias) {
        out << "<p class=\"message\">a 0-byte alias at " << HexText(g.aliasAddress)
            << ": a name for a pin or a bit, no variable; its users are the routines that name "
               "it</p>";
      }
      if (g.users.Empty()) out << "<p class=\"none\">(none)</p>";
      out << "<ul>";
      for (std::string_view user : g.users) out << "<li>" << HtmlText(user) << "</li>";
      out << "</ul>";
    } else {
      out << "<p class=\"none\">not a global of this listing</p>";
    }
    if (g.error) out << "<p class=\"error\">" << HtmlText(ErrorBoxText(*g.error)) << "</p>";
    out << "</div>\n";
  }
  out << "</section>\n";
}

// Draws the table of units first, then the users of each requested global, then the unused
// globals. As in PrintCallsHtml, an error closes the section at once, since there is no analysis
// to draw.
void PrintProjectHtml(std::ostream& out, const ProjectSection& section) {
  out << "<section id=\"project\"><h2>The whole project</h2>\n";
  if (section.error) {
    out << "<p class=\"error\">" << HtmlText(ErrorBoxText(*section.error)) << "</p></section>\n";
    return;
  }
  const ProjectAnalysis& p = section.analysis;
  out << "<table class=\"units\"><tr><th>Unit</th><th>Kind</th><th>Found by</th>"
         "<th>Routines</th><th>Path</th><th>Note or failure</th></tr>\n";
  for (const UnitAnalysis& unit : p.Units) {
    // The routine count is blank for a unit that was not analysed, which keeps it apart from an
    // analysed unit with 0 routines.
    out << "<tr><td>" << HtmlText(unit.Unit.File) << "</td><td>"
        << HtmlText(KindName(unit.Unit.Kind)) << "</td><td>" << FoundByText(unit.Unit.FoundBy)
        << "</td><td>" << (unit.Analysed ? std::to_string(unit.Routines.size()) : std::string())
        << "</td><td>" << HtmlText(unit.Unit.Path) << "</td><td>" << HtmlText(unit.Unit.Note);
    // The note, the error and the changed-source warning share one cell, and a unit can show all
    // of them. The cell is therefore closed only after both tests.
    if (!unit.Unit.Error.empty()) {
      out << "<span class=\"error\">" << HtmlText(ErrorBoxText(unit.Unit.Error)) << "</span>";
    }
    if (unit.ChangedSinceBuild) {
      out << "<span class=\"error\">"
          << HtmlText(SourceChangeText(unit.Unit.Path, *unit.ChangedSinceBuild)) << "</span>";
    }
    out << "</td></tr>\n";
  }
  out << "</table>\n";
  // The names come from section.globals, while the users are looked up in the analysis of the
  // whole project; a name without users still gets its heading and "(none)".
  for (const std::string& global : section.globals) {
    out << "<div class=\"global\"><h3>Routines of the project using Global Identifier &quot;"
        << HtmlText(global) << "&quot;</h3>";
    const std::vector<RoutineRef>& users = p.UsersOfGlobal(global);
    if (users.empty()) out << "<p class=\"none\">(none)</p>";
    out << "<ul>";
    for (const RoutineRef& ref : users) out << "<li>" << HtmlText(p.QualifiedName(ref)) << "</li>";
    out << "</ul></div>\n";
  }
  PrintList(out, "Globals used by no routine of the project", p.UnusedGlobals);
  // Placed at the end as a caution for everything above: after a cancelled run the user lists and
  // the unused globals rest on part of the units only.
  if (p.Cancelled) out << "<p class=\"message\">Cancelled: not every unit was analysed</p>\n";
  out << "</section>\n";
}

}  // namespace

// Converts to display UTF-8 first and escapes afterwards, so the result can be written straight
// into the page. Both kinds of quotes are replaced too, which makes it fit for attribute values
// such as the title texts. Apply it exactly once: a "less than" sign becomes an entity, and a
// second pass would escape that entity's ampersand and show it literally.
std::string HtmlText(std::string_view bytes) {
  const std::string shown = ToDisplayUtf8(bytes);
  std::string text;
  text.reserve(shown.size());
  // Going byte by byte is sound for UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above and cannot match one of these ASCII characters.
  for (const char c : shown) {
    switch (c) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\'':
        text += "&#39;";
        break;
      default:
        text += c;
    }
  }
  return text;
}

// Returns a bar filled to value as a share of max; over changes only the colour, not the length.
std::string HtmlBar(std::uint64_t value, std::uint64_t max, bool over) {
  // In 128 bits: value * 100 leaves 64 bits for totals beyond 1.8e17, which hostile listings
  // reach, and the bar would then be drawn from the wrapped product.
  __extension__ typedef unsigned __int128 Wide;
  // The percentage is cut down to a whole number and held at 100: 1 of 3 gives 33, 1 of 200 gives
  // 0, 300 of 200 gives 100. The limit is applied before narrowing to 64 bits. A max of 0 gives an
  // empty bar instead of a division by zero.
  const std::uint64_t percent =
      max == 0 ? 0 : static_cast<std::uint64_t>(std::min<Wide>(100, Wide{value} * 100 / Wide{max}));
  return std::string("<div class=\"bar\"><span class=\"") + (over ? "over" : "fill") +
         "\" style=\"width:" + std::to_string(percent) + "%\"></span></div>";
}

// Writes everything up to the open body, with the style sheet inline so that the page needs no
// other file. The title is passed unescaped and is escaped here for both the head and the heading.
// Each call must be paired with EndHtmlPage, with the sections written in between.
void BeginHtmlPage(std::ostream& out, std::string_view title) {
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>" << HtmlText(title) << "</title>\n<style>\n"
      << "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;max-width:75em}\n"
         "h1{font-size:1.5em}h2{border-bottom:1px solid #ccc;margin-top:1.5em}\n"
         "table{border-collapse:collapse}th,td{padding:2px 8px;text-align:left;"
         "vertical-align:top}\n"
         "table.facts th{color:#555;font-weight:normal}\n"
         "td.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}\n"
         "td.detail{color:#555;font-size:.9em}\n"
         ".bar{width:16em;height:.9em;background:#eee;border-radius:2px}\n"
         ".bar span{display:block;height:100%;border-radius:2px}\n"
         ".fill{background:#3b7dd8}.over{background:#d83b3b}\n"
         ".tree{display:flex;width:100%;height:1.6em;overflow:hidden;border-radius:2px}\n"
         ".tree span{overflow:hidden;white-space:nowrap;font-size:.8em;padding:0 2px;"
         "color:#fff;background:#3b7dd8;border-right:1px solid #fff}\n"
         ".tree span:nth-child(even){background:#5a96e3}\n"
         ".stacked{position:relative;display:flex;width:40em;height:1.4em;background:#eee;"
         "border-radius:2px;overflow:hidden;font-size:.85em}\n"
         ".seg{overflow:hidden;white-space:nowrap;color:#fff;padding-left:3px;"
         "box-sizing:border-box;border-right:1px solid #fff}\n"
         ".s0{background:#3b7dd8}.s1{background:#8a5cd8}.s2{background:#2f9e7a}"
         ".s3{background:#c78a1c}\n"
         ".limit{position:absolute;top:0;bottom:0;border-left:3px solid #d83b3b}\n"
         ".scale{margin:.2em 0 1em;color:#555}\n"
         "ol.chain{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.3em}\n"
         "ol.chain li{border:1px solid #bbb;border-radius:3px;padding:0 .4em}\n"
         "ol.chain li+li::before{content:\"\\2192  \";color:#888}\n"
         "ol.chain li.seen-code{border-style:dashed}ol.chain li.seen-table{border-style:dotted}\n"
         ".error{color:#a00;font-weight:bold}.message{color:#754}.none{color:#888}\n"
         ".grew{color:#a00}.shrank{color:#070}\n"
         "details.routine{margin:.4em 0;padding:.3em .6em;border:1px solid #ddd}\n"
         "summary{font-weight:bold;cursor:pointer}\n"
         ".list{display:inline-block;vertical-align:top;min-width:14em;margin-right:1em}\n"
         ".list h4{margin:.3em 0;font-size:.95em}.list ul{margin:0;padding-left:1.2em}\n"
      << "</style></head><body>\n<h1>" << HtmlText(title) << "</h1>\n";
}

void EndHtmlPage(std::ostream& out) { out << "</body></html>\n"; }

void PrintHtml(std::ostream& out, const Report& report) {
  // The unit file name is joined in plain, because BeginHtmlPage does the escaping.
  BeginHtmlPage(out, "vantrel report: " + report.build->Paths.UnitFile);
  PrintHeader(out, report);
  if (report.calls) PrintCallsHtml(out, *report.calls);
  if (report.memory) PrintMemoryHtml(out, *report.memory);
  // After a failed reload the routines are omitted rather than shown as an empty list; the header
  // has already stated the failure. The other sections depend on their own data, not on this flag.
  if (report.reloadCompleted) PrintRoutines(out, report);
  PrintGlobals(out, report);
  if (report.project) PrintProjectHtml(out, *report.project);
  EndHtmlPage(out);
}

}  // namespace vantrel
