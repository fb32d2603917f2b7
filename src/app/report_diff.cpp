// The diff's three ways of showing a comparison (text, JSON, HTML), and the command that reads
// both sides and chooses one. What changed is worked out in the core (project/build_diff.h);
// these only draw it.

#include "app/report_diff.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/json_writer.h"
#include "app/report_html.h"
#include "app/report_output.h"
#include "diff/build_diff.h"
#include "diff/build_snapshot.h"
#include "reading/read_build.h"
#include "support/display_text.h"
#include "support/errors.h"

namespace vantrel {

namespace {

// The names are CSS classes for the page, so they must match its style rules.
const char* ChangeClass(std::int64_t change) {
  return change > 0 ? "grew" : change < 0 ? "shrank" : "same";
}

// to_string supplies the minus itself, so only a rise needs a sign added: 5 gives "+5", -3 gives
// "-3" and 0 gives "0".
std::string Signed(std::int64_t change) { return (change > 0 ? "+" : "") + std::to_string(change); }

// The unbounded flag counts only when there is no number of levels; with neither, the depth is
// unknown.
std::string StackText(const StackDepth& depth) {
  if (depth.levels) return std::to_string(*depth.levels);
  return depth.unbounded ? "unbounded" : "unknown";
}

std::string StackBytesText(const std::optional<std::uint64_t>& bytes) {
  return bytes ? std::to_string(*bytes) : std::string("unknown");
}

std::string Kind(const DiffSide& side) { return side.fromJson ? "JSON report" : "listing"; }

// The totals in the order every format shows them: the label the text and the page give each,
// and its key in the JSON.
struct TotalRow {
  // One row of the totals, shared by the text, JSON and HTML forms so that they keep the same
  // order.
  const char* label;
  const char* key;
  // Points into the BuildDiff and does not own it, so a row must not outlive the diff it came
  // from.
  const TotalChange* total;
};

// Takes the addresses of members of d, so d must be an object that lives on while the rows are
// used, not a temporary. A total added here appears in all three formats.
std::vector<TotalRow> Totals(const BuildDiff& d) {
  return {{"data RAM summed", "ramBytes", &d.ramBytes},
          {"data RAM distinct bytes", "ramDistinctBytes", &d.ramDistinctBytes},
          {"ROM bytes", "romBytes", &d.romBytes}};
}

// --- Text -----------------------------------------------------------------------------------

void PrintSizes(std::ostream& out, const char* heading, const SizeChanges& list,
                const char* between) {
  out << "\n" << heading << "\n";
  if (list.entries.empty()) out << "  (none)\n";
  for (const SizeChange& c : list.entries) {
    out << "  " << ToDisplayUtf8(c.owner) << between << ToDisplayUtf8(c.name);
    // Where change is set, both sizes must be set too, as they are read without a test. An entry
    // with one size, such as an added routine of 12 bytes, prints "12 bytes" whichever side holds
    // it. An entry with neither prints its name alone.
    if (c.change) {
      out << ": " << *c.oldSize << " -> " << *c.newSize << " bytes (" << Signed(*c.change) << ")";
    } else if (c.oldSize || c.newSize) {
      // The inner 0 is never printed, because the condition above guarantees one of the two sizes.
      out << ": " << c.oldSize.value_or(c.newSize.value_or(0)) << " bytes";
    }
    out << "\n";
  }
}

void PrintDiffText(std::ostream& out, const BuildDiff& d) {
  out << "Old: " << ToDisplayUtf8(d.oldBuild.file) << " (" << Kind(d.oldBuild) << ")\n"
      << "New: " << ToDisplayUtf8(d.newBuild.file) << " (" << Kind(d.newBuild)
      << ")\n\nTotals (old -> new)\n";
  for (const TotalRow& t : Totals(d)) {
    out << "  " << t.label << ": " << t.total->oldValue << " -> " << t.total->newValue << " ("
        << Signed(t.total->change) << ")\n";
  }
  out << "  Worst-case stack depth: " << StackText(d.stackDepth.oldDepth) << " -> "
      << StackText(d.stackDepth.newDepth);
  // A difference needs a number on both sides, so "5 -> unbounded" is printed without one.
  if (d.stackDepth.change) out << " (" << Signed(*d.stackDepth.change) << ")";
  out << "\n";
  // The line is left out when the diff has no stack byte figures; a single missing side reads
  // "unknown".
  if (d.stackBytes) {
    out << "  Worst-case stack bytes (stack in RAM): " << StackBytesText(d.stackBytes->oldBytes)
        << " -> " << StackBytesText(d.stackBytes->newBytes);
    if (d.stackBytes->change) out << " (" << Signed(*d.stackBytes->change) << ")";
    out << "\n";
  }
  PrintSizes(out, "Routines added (module: routine)", d.routinesAdded, ": ");
  PrintSizes(out, "Routines removed", d.routinesRemoved, ": ");
  PrintSizes(out, "Routines with a new ROM size", d.routinesChanged, ": ");
  PrintSizes(out, "Variables added (owner: variable)", d.variablesAdded, ": ");
  PrintSizes(out, "Variables removed", d.variablesRemoved, ": ");
  PrintSizes(out, "Variables with a new size", d.variablesChanged, ": ");
  // The two lists of eliminated locals come as a pair: testing the first stands for both, and the
  // second is read without a test. Whoever fills a BuildDiff must set both or neither.
  if (d.becameEliminated) {
    PrintSizes(out, "Locals that became eliminated (routine: local)", *d.becameEliminated, ": ");
    PrintSizes(out, "Locals no longer eliminated", *d.stoppedBeingEliminated, ": ");
  }
  if (!d.notes.empty()) out << "\n";
  for (const std::string& note : d.notes) out << "Note: " << ToDisplayUtf8(note) << "\n";
  // Holds the short names of the figures that grew, which GrewText later spells out on the error
  // stream.
  if (!d.grew.empty()) {
    out << "\nGrew:";
    for (const std::string& g : d.grew) out << " " << g;
    out << "\n";
  }
}

// --- JSON -----------------------------------------------------------------------------------

void WriteSizes(JsonWriter& w, const SizeChanges& list, const char* ownerKey) {
  // The keys present tell the cases apart: oldSize, newSize and change for a changed entry, size
  // for one known on one side, and neither when no size is known. ownerKey names the owner by what
  // it is: module, owner or routine.
  w.BeginArray();
  for (const SizeChange& c : list.entries) {
    w.BeginObject();
    w.Key(ownerKey).Text(c.owner);
    w.Key("name").Text(c.name);
    if (c.change) {
      w.Key("oldSize").Number(*c.oldSize);
      w.Key("newSize").Number(*c.newSize);
      w.Key("change").Number(*c.change);
    } else if (c.oldSize || c.newSize) {
      w.Key("size").Number(c.oldSize.value_or(c.newSize.value_or(0)));
    }
    w.EndObject();
  }
  w.EndArray();
}

// Gives routines and variables the same three lists, so one reader can handle both.
void WriteChanges(JsonWriter& w, const SizeChanges& added, const SizeChanges& removed,
                  const SizeChanges& changed, const char* ownerKey) {
  w.BeginObject();
  WriteSizes(w.Key("added"), added, ownerKey);
  WriteSizes(w.Key("removed"), removed, ownerKey);
  WriteSizes(w.Key("changed"), changed, ownerKey);
  w.EndObject();
}

void WriteDiffJson(JsonWriter& w, const BuildDiff& d) {
  w.BeginObject();
  // std::pair deduces const char* for both literals, so the two elements have one type and can
  // stand in the same list.
  for (const auto& [key, side] : {std::pair{"old", &d.oldBuild}, std::pair{"new", &d.newBuild}}) {
    w.Key(key).BeginObject();
    w.Key("file").Text(side->file);
    w.Key("kind").Text(side->fromJson ? "json" : "listing");
    w.EndObject();
  }
  w.Key("totals").BeginObject();
  for (const TotalRow& t : Totals(d)) {
    w.Key(t.key).BeginObject();
    w.Key("old").Number(t.total->oldValue);
    w.Key("new").Number(t.total->newValue);
    w.Key("change").Number(t.total->change);
    w.EndObject();
  }
  // Writes a number or one of two words, so readers of "stackDepth" must accept both a number and
  // a string.
  const auto stack = [](JsonWriter& to, const StackDepth& depth) {
    if (depth.levels) {
      to.Number(*depth.levels);
    } else {
      to.Text(depth.unbounded ? "unbounded" : "unknown");
    }
  };
  w.Key("stackDepth").BeginObject();
  stack(w.Key("old"), d.stackDepth.oldDepth);
  stack(w.Key("new"), d.stackDepth.newDepth);
  w.Key("change").Number(d.stackDepth.change);
  w.EndObject();
  // The key is absent when there are no stack byte figures, unlike eliminatedLocals below, which
  // is then null.
  if (d.stackBytes) {
    w.Key("stackBytes").BeginObject();
    w.Key("old").Number(d.stackBytes->oldBytes);
    w.Key("new").Number(d.stackBytes->newBytes);
    w.Key("change").Number(d.stackBytes->change);
    w.EndObject();
  }
  w.EndObject();
  WriteChanges(w.Key("routines"), d.routinesAdded, d.routinesRemoved, d.routinesChanged, "module");
  WriteChanges(w.Key("variables"), d.variablesAdded, d.variablesRemoved, d.variablesChanged,
               "owner");
  // The key is written before the test, so both branches must write exactly one value.
  w.Key("eliminatedLocals");
  if (d.becameEliminated) {
    w.BeginObject();
    WriteSizes(w.Key("became"), *d.becameEliminated, "routine");
    WriteSizes(w.Key("stoppedBeing"), *d.stoppedBeingEliminated, "routine");
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key("notes").TextArray(d.notes);
  w.Key("grew").TextArray(d.grew);
  w.EndObject();
}

// --- HTML -----------------------------------------------------------------------------------

void HtmlSizes(std::ostream& out, const char* heading, const SizeChanges& list) {
  // Headings go out unescaped and must be plain literals, as all callers pass; names and owners go
  // through HtmlText.
  out << "<h3>" << heading << "</h3>\n";
  if (list.entries.empty()) {
    out << "<p class=\"none\">(none)</p>\n";
    // Returns before the table is opened, so an empty list leaves no unclosed tag.
    return;
  }
  out << "<table class=\"bars\">\n";
  for (const SizeChange& c : list.entries) {
    out << "<tr><th>" << HtmlText(c.name) << "</th><td class=\"detail\">" << HtmlText(c.owner)
        << "</td><td class=\"num\">";
    if (c.change) {
      out << *c.oldSize << " &rarr; " << *c.newSize << " <span class=\"" << ChangeClass(*c.change)
          << "\">(" << Signed(*c.change) << ")</span>";
    } else if (c.oldSize || c.newSize) {
      out << c.oldSize.value_or(c.newSize.value_or(0));
    }
    // The bar shows the new size, or the old one for an entry that has no new size, measured
    // against the largest of this list. Bars of two different lists therefore cannot be compared
    // by length.
    out << "</td><td>" << HtmlBar(c.newSize.value_or(c.oldSize.value_or(0)), list.largest)
        << "</td></tr>\n";
  }
  out << "</table>\n";
}

void PrintDiffHtml(std::ostream& out, const BuildDiff& d) {
  BeginHtmlPage(out, "vantrel diff");
  out << "<section id=\"header\"><h2>Builds</h2><table class=\"facts\"><tr><th>Old</th><td>"
      << HtmlText(d.oldBuild.file) << " (" << Kind(d.oldBuild) << ")</td></tr><tr><th>New</th><td>"
      << HtmlText(d.newBuild.file) << " (" << Kind(d.newBuild) << ")</td></tr></table></section>\n";
  out << "<section id=\"totals\"><h2>Totals</h2><table class=\"bars\">\n";
  // Each total gets two bars, old above new in the code's order, both measured against t.largest
  // so that their lengths compare. The new bar is flagged when the total rose.
  for (const TotalRow& row : Totals(d)) {
    const TotalChange& t = *row.total;
    out << "<tr><th>" << row.label << "</th><td class=\"num\">" << t.oldValue << " &rarr; "
        << t.newValue << " <span class=\"" << ChangeClass(t.change) << "\">(" << Signed(t.change)
        << ")</span></td><td>" << HtmlBar(t.oldValue, t.largest)
        << HtmlBar(t.newValue, t.largest, t.change > 0) << "</td></tr>\n";
  }
  // The depth may be a word and has no bar; the empty cell keeps the row at three columns like the
  // others.
  out << "<tr><th>Worst-case stack depth</th><td class=\"num\">" << StackText(d.stackDepth.oldDepth)
      << " &rarr; " << StackText(d.stackDepth.newDepth) << "</td><td></td></tr>\n";
  if (d.stackBytes) {
    out << "<tr><th>Worst-case stack bytes (stack in RAM)</th><td class=\"num\">"
        << StackBytesText(d.stackBytes->oldBytes) << " &rarr; "
        << StackBytesText(d.stackBytes->newBytes) << "</td><td></td></tr>\n";
  }
  out << "</table></section>\n";
  out << "<section id=\"routines\"><h2>Routines (ROM)</h2>\n";
  HtmlSizes(out, "Added", d.routinesAdded);
  HtmlSizes(out, "Removed", d.routinesRemoved);
  HtmlSizes(out, "New size", d.routinesChanged);
  out << "</section>\n<section id=\"variables\"><h2>Variables (RAM, by owner)</h2>\n";
  HtmlSizes(out, "Added", d.variablesAdded);
  HtmlSizes(out, "Removed", d.variablesRemoved);
  HtmlSizes(out, "New size", d.variablesChanged);
  out << "</section>\n";
  // As in the text, one test covers both lists.
  if (d.becameEliminated) {
    out << "<section id=\"eliminated\"><h2>Eliminated locals</h2>\n";
    HtmlSizes(out, "Became eliminated", *d.becameEliminated);
    HtmlSizes(out, "No longer eliminated", *d.stoppedBeingEliminated);
    out << "</section>\n";
  }
  for (const std::string& note : d.notes)
    out << "<p class=\"message\">" << HtmlText(note) << "</p>\n";
  if (!d.grew.empty()) {
    out << "<p class=\"error\">Grew:";
    for (const std::string& g : d.grew) out << " " << g;
    out << "</p>\n";
  }
  // Closes what BeginHtmlPage opened, so nothing may be written to the page after it.
  EndHtmlPage(out);
}

// "ram: data RAM distinct bytes 1,000 -> 1,200 (+200)": what grew of a figure --fail-if-grows
// names, old -> new.
std::string GrewText(const BuildDiff& d, const std::string& figure) {
  const auto total = [](const char* label, const TotalChange& t) {
    return std::string(label) + " " + std::to_string(t.oldValue) + " -> " +
           std::to_string(t.newValue) + " (" + Signed(t.change) + ")";
  };
  // "ram" means the distinct bytes here, not the summed ones. A name that is neither "ram" nor
  // "rom" falls through to the stack text, so a new figure needs its own branch before that point.
  if (figure == "ram") return "ram: " + total("data RAM distinct bytes", d.ramDistinctBytes);
  if (figure == "rom") return "rom: " + total("ROM bytes", d.romBytes);
  std::string text = "stack: worst-case depth " + StackText(d.stackDepth.oldDepth) + " -> " +
                     StackText(d.stackDepth.newDepth);
  if (d.stackDepth.change) text += " (" + Signed(*d.stackDepth.change) + ")";
  // The stack line carries both measures where there are bytes, as depth and bytes can change
  // separately: "stack: worst-case depth 5 -> 6 (+1), bytes 40 -> 52 (+12)".
  if (d.stackBytes) {
    text += ", bytes " + StackBytesText(d.stackBytes->oldBytes) + " -> " +
            StackBytesText(d.stackBytes->newBytes);
    if (d.stackBytes->change) text += " (" + Signed(*d.stackBytes->change) + ")";
  }
  return text;
}

}  // namespace

// Reads both builds, compares them, writes one format to out and the reasons for a failing result
// to err. Returns 0 when all is well, 1 when a build cannot be read or the builds belong to
// different projects, and 3 when a watched figure grew or the check failed.
int RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& err) {
  BuildSnapshot o;
  BuildSnapshot n;
  // The snapshots are declared outside the lambda so that they outlast it. After a failure they
  // may be partly filled, so the run ends before they are used.
  const std::optional<Failure> failure = FailureAt([&] {
    // One device table for both sides.
    const std::shared_ptr<const DeviceTable> devices = ReadDeviceTableOfRun(options.deviceFile);
    o = ReadSnapshot(options.oldFile, options.hideFile, devices);
    n = ReadSnapshot(options.newFile, options.hideFile, devices);
  });
  if (failure) {
    // The place, where the failure has one, in parentheses after the message.
    err << "vantrel-report: "
        << ToTerminalText(failure->Location ? FailureLine(failure->Message, failure->Location)
                                            : failure->Message)
        << "\n";
    return 1;
  }
  // Different projects are refused before comparing, unless the option allows it. Nothing has been
  // written to out by then.
  if (const std::optional<std::string> other = OtherProjectReason(o, n);
      other && !options.allowOtherProject) {
    err << "vantrel-report: " << ToTerminalText(*other) << "\n";
    return 1;
  }
  // The figures named in failIfGrows go in here, and d.grew, which decides the exit code, comes
  // out.
  const BuildDiff d = CompareBuilds(o, n, options.failIfGrows);
  if (options.format == "json") {
    JsonWriter w(out);
    w.BeginObject();
    WriteDiffJson(w.Key("diff"), d);
    // The check concerns the new build alone; failures of the old one are not reported. The key is
    // present only when a check was asked for.
    if (options.check) {
      w.Key("check").BeginObject();
      w.Key("passed").Bool(n.checkFailures.empty());
      w.Key("reasons").TextArray(n.checkFailures);
      w.EndObject();
    }
    w.EndObject();
    // Flushed before the line break is written straight to out, so that the break comes after the
    // last of the JSON.
    w.Flush();
    out << "\n";
  } else if (options.format == "html") {
    PrintDiffHtml(out, d);
  } else {
    // Only the text form goes through the terminal filter; JSON and HTML are written to out
    // directly. Finish comes once the last text has been written.
    TerminalTextOutput terminal(out);
    std::ostream text(&terminal);
    PrintDiffText(text, d);
    terminal.Finish();
  }
  // Goes to err in all formats, so that JSON or HTML on out stays well formed.
  for (const std::string& figure : d.grew) {
    err << "vantrel-report: grew: " << ToTerminalText(GrewText(d, figure)) << "\n";
  }
  const bool checkFailed = options.check && !n.checkFailures.empty();
  if (checkFailed) {
    for (const std::string& reason : n.checkFailures) {
      err << "vantrel-report: check failed: " << ToTerminalText(reason) << "\n";
    }
  }
  // && binds tighter than ?:, so 0 needs both no growth and no failed check. Growth alone, a
  // failed check alone, or both give 3, and the err lines tell which it was.
  return d.grew.empty() && !checkFailed ? 0 : 3;
}

}  // namespace vantrel
