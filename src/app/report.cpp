/*
 * Carries one run of the report command from its arguments to its exit status. The arguments
 * become options, the options a request, and the request one Report, which is drawn as JSON, HTML
 * or text and then judged for stderr and the status. Drawing takes the Report as const, and a
 * failure inside it is something to show: the report is drawn after a failed reload too, and
 * SayOutcome turns that into a status. A comparison of two builds leaves this path right after the
 * arguments.
 */
#include "app/report.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/json_writer.h"
#include "app/report_arguments.h"
#include "app/report_calls.h"
#include "app/report_compiled.h"
#include "app/report_diff.h"
#include "app/report_html.h"
#include "app/report_output.h"
#include "app/report_project.h"
#include "content/report_content.h"
#include "model/analysis_model.h"
#include "reading/command_line.h"
#include "reading/device_table.h"
#include "reading/read_build.h"
#include "source/unit_routines.h"
#include "support/display_text.h"
#include "support/errors.h"
#include "support/integer_parse.h"

namespace vantrel {

namespace {

// --- JSON: every text value carries the file's bytes one byte to one code point -----------

void WriteJson(JsonWriter& w, const Report& report, bool withSource) {
  // The build is dereferenced without a test, here and in PrintText, so a Report must hold one
  // even when its reload failed.
  const AnalysisModel& m = *report.build;
  w.BeginObject();
  w.Key("paths").BeginObject();
  w.Key("projectFile").Text(m.Paths.ProjectFile);
  w.Key("unitFile").Text(m.Paths.UnitFile);
  w.Key("listingFile").Text(m.Paths.ListingFile);
  w.Key("callerTableFile").Text(m.Paths.CallerTableFile);
  w.EndObject();
  w.Key("deviceName").Text(report.deviceName);
  w.Key("hideList").TextArray(m.HideList);
  w.Key("messages").TextArray(report.messages);
  // Only when there are any, so that a run without one keeps its shape.
  if (!report.warnings.empty()) w.Key("warnings").TextArray(report.warnings);
  w.Key("error").Text(report.error);
  if (report.errorLocation) {
    w.Key("errorLocation").BeginObject();
    w.Key("file").Text(report.errorLocation->File);
    w.Key("line").Number(report.errorLocation->Line);
    if (!report.errorLocation->Field.empty()) w.Key("field").Text(report.errorLocation->Field);
    w.EndObject();
  }
  w.Key("routineTable").BeginArray();
  for (const ProcedureItem& p : m.Listing.RoutineTable) {
    w.BeginObject();
    w.Key("name").Text(p.Name);
    w.Key("module").Text(p.Module);
    w.EndObject();
  }
  w.EndArray();
  w.Key("moduleList").BeginArray();
  for (const ModuleItem& module : m.Listing.ModuleList) w.Text(module.Name);
  w.EndArray();
  w.Key("variableTable").BeginArray();
  for (const VariableItem& v : m.Listing.VariableTable) {
    w.BeginObject();
    w.Key("name").Text(v.Name);
    w.Key("size").Number(v.Size);
    w.Key("address").Number(v.Address);
    w.Key("module").Text(v.Module);
    w.Key("routine").Text(v.Routine);
    w.EndObject();
  }
  w.EndArray();
  w.Key("globalNames").TextArray(m.Listing.GlobalNames);
  const UnitState& unit = m.Unit;
  w.Key("isProgramFile").Bool(unit.IsProgramFile);
  w.Key("isUnitFile").Bool(unit.IsUnitFile);
  w.Key("unitRoutines").BeginArray();
  for (std::size_t i = 0; i < unit.UnitRoutines.Count(); ++i) {
    // The starts run parallel to the names by index. Should the list of starts be shorter, the
    // rest get 0: with three names and two starts, the third routine is written with start 0
    // instead of reading past the end.
    const std::uint32_t start = i < unit.UnitRoutineStarts.size() ? unit.UnitRoutineStarts[i] : 0;
    w.BeginObject();
    w.Key("name").Text(unit.UnitRoutines[i]);
    w.Key("start").Number(start);
    w.Key("line").Number(HeadingLineInFile(unit, i));
    w.EndObject();
  }
  w.EndArray();
  w.Key("routines").BeginArray();
  for (const RoutineReport& r : report.routines) {
    w.BeginObject();
    w.Key("name").Text(r.name);
    w.Key("start").Number(r.start);
    w.Key("line").Number(r.line);
    w.Key("parameters").TextArray(r.parameters);
    w.Key("localVariables").TextArray(r.localVariables);
    w.Key("eliminatedLocals").TextArray(r.eliminatedLocals);
    w.Key("localHomes").BeginObject();
    for (const auto& [local, home] : r.localHomes) w.Key(local).Text(home);
    w.EndObject();
    w.Key("compilerCells").TextArray(r.compilerCells);
    w.Key("usedGlobals").TextArray(r.usedGlobals);
    w.Key("calledRoutines").TextArray(r.calledRoutines);
    w.Key("usedIdentifiers").TextArray(r.usedIdentifiers);
    w.Key("error").Text(r.error);
    w.EndObject();
  }
  w.EndArray();
  std::vector<std::string_view> searched;
  for (const GlobalReport& g : report.globals) searched.push_back(g.name);
  // Asking for A, B and A again gives users = {2, 1, nullopt}: A is written once, in first place,
  // with the users of its third entry, and the last position is skipped. Without this the object
  // would hold the member A twice.
  const std::vector<std::optional<std::size_t>> users = MemberValues(searched);
  w.Key("globalUsers").BeginObject();
  for (std::size_t i = 0; i < searched.size(); ++i) {
    if (users[i]) w.Key(searched[i]).TextArray(report.globals[*users[i]].users);
  }
  w.EndObject();
  // Only where names were searched, so that a run without --global keeps its shape.
  if (!report.globals.empty()) {
    w.Key("unknownGlobals").TextArray(report.unknownGlobals);
    // The searched names that are 0-byte aliases, each with its address.
    w.Key("aliasGlobals").BeginObject();
    // Goes by the same positions as globalUsers, so a repeated alias is one member here too, with
    // the address of its last entry.
    for (std::size_t i = 0; i < searched.size(); ++i) {
      if (users[i] && report.globals[*users[i]].isAlias) {
        w.Key(searched[i]).Number(report.globals[*users[i]].aliasAddress);
      }
    }
    w.EndObject();
  }
  if (withSource) {
    w.Key("sourceLines").TextArray(unit.SourceLines);
    w.Key("lineStates").BeginArray();
    for (const LineStatesEntry& s : unit.LineStates) {
      w.BeginArray();
      w.Number(s.StartState);
      w.Number(s.EndState);
      w.EndArray();
    }
    w.EndArray();
  }
  // Key leaves the writer waiting for a value, so each of these functions has to write exactly
  // one. If one wrote nothing, the next Key or the closing EndObject would throw logic_error.
  if (report.calls) WriteCallsJson(w.Key("callGraph"), *report.calls);
  if (report.memory) WriteMemoryJson(w.Key("memory"), *report.memory);
  if (report.project) WriteProjectJson(w.Key("project"), *report.project);
  if (report.compiled) WriteCompiledJson(w.Key("compiled"), *report.compiled);
  if (report.checkFailures) WriteCheckJson(w.Key("check"), *report.checkFailures);
  w.EndObject();
}

// --- Text: the main window's headings, readable in a terminal -----------------------------

void PrintList(std::ostream& out, const std::string& heading, const StringList& list,
               const std::string& indent) {
  out << indent << heading << "\n";
  if (list.Empty()) out << indent << "  (none)\n";
  for (std::string_view entry : list) out << indent << "  " << ToDisplayUtf8(entry) << "\n";
}

// The header is printed for a failed Report as well. The unit's sections follow only for a
// completed reload and outside a summary.
void PrintText(std::ostream& out, const Report& report, bool summary) {
  const AnalysisModel& m = *report.build;
  out << "Project file:      " << ToDisplayUtf8(m.Paths.ProjectFile) << "\n"
      << "Unit file:         " << ToDisplayUtf8(m.Paths.UnitFile) << "\n"
      << "Listing file:      " << ToDisplayUtf8(m.Paths.ListingFile) << "\n"
      << "Caller table file: " << ToDisplayUtf8(m.Paths.CallerTableFile) << "\n"
      << "Device:            " << ToDisplayUtf8(report.deviceName) << "\n";
  for (const std::string& message : report.messages) {
    out << "Message:           " << ToDisplayUtf8(message) << "\n";
  }
  for (const std::string& warning : report.warnings) {
    out << "Warning:           " << ToDisplayUtf8(warning) << "\n";
  }
  if (report.error)
    out << "Error:             " << ToDisplayUtf8(FailureLine(*report.error, report.errorLocation))
        << "\n";
  if (summary) {
    // The summary lines need the call graph and the memory together; when either is absent the
    // header stands alone.
    if (report.calls && report.memory) PrintSummaryLines(out, *report.calls, *report.memory);
    return;
  }
  // --project with the project file alone: no unit to show.
  if (!report.reloadCompleted || (m.Paths.UnitFile.empty() && report.project)) return;
  out << "\n";
  PrintList(out, "Unit Routines", m.Unit.UnitRoutines, "");
  for (const RoutineReport& r : report.routines) {
    out << "\nRoutine " << ToDisplayUtf8(r.name) << " (start " << r.start << ", ";
    if (r.line) {
      out << "line " << *r.line << ")\n";
    } else {
      out << "heading not found)\n";
    }
    PrintList(out, "Routine Parameters", r.parameters, "  ");
    PrintList(out, "Local Variables of Routine", r.localVariables, "  ");
    if (!r.localHomes.empty()) {
      out << "  Kept by the compiled code, not in the variables section:";
      for (const auto& [local, home] : r.localHomes) {
        out << " " << ToDisplayUtf8(local) << " (" << ToDisplayUtf8(home) << ")";
      }
      out << "\n";
    }
    PrintList(out, "Eliminated Local Vars of Routine", r.eliminatedLocals, "  ");
    if (!r.compilerCells.Empty()) {
      PrintList(out, "Compiler's Cells of Routine (no source declares them)", r.compilerCells,
                "  ");
    }
    PrintList(out, "Used Global Identifiers in Routine", r.usedGlobals, "  ");
    PrintList(out, "Other Routines called from Routine", r.calledRoutines, "  ");
    if (r.error) out << "  Error: " << ToDisplayUtf8(ErrorBoxText(*r.error)) << "\n";
  }
  // One section per entry: a name that report.globals holds twice is printed twice, where the JSON
  // folds it into one member through MemberValues.
  for (const GlobalReport& g : report.globals) {
    out << "\n";
    const std::string heading =
        "Routines using Global Identifier \"" + ToDisplayUtf8(g.name) + "\"";
    if (g.isGlobal) {
      PrintList(out, heading, g.users, "");
    } else if (g.isAlias) {
      PrintList(out, heading, g.users, "");
      out << "  (a 0-byte alias at " << HexText(g.aliasAddress)
          << ": a name for a pin or a bit, no variable; its users are the routines that name it)\n";
    } else {
      // PrintList is not used here because its (none) would read as a global that no routine of
      // the unit uses, which is a different answer from a name that is no global.
      out << heading << "\n  not a global of this listing\n";
    }
    if (g.error) out << "  Error: " << ToDisplayUtf8(ErrorBoxText(*g.error)) << "\n";
  }
}

// The report drawn in the format asked for; it only draws.
void RenderReport(std::ostream& out, const Report& report, const ReportOptions& options) {
  if (options.format == "json") {
    JsonWriter writer(out);
    WriteJson(writer, report, options.withSource);
    // The writer may still hold text in its buffer. Without the flush the newline, which goes to
    // the stream directly, would land before that text, as the destructor writes only at the end
    // of this scope.
    writer.Flush();
    out << "\n";
  } else if (options.format == "html") {
    PrintHtml(out, report);
  } else {
    // Taken for whatever is neither json nor html; the parser admits only text besides those. The
    // sections print to a stream laid over terminal, so terminal is declared first and outlives
    // it.
    TerminalTextOutput terminal(out);
    std::ostream text(&terminal);
    PrintText(text, report, options.summary);
    if (!options.summary) {
      if (report.calls) PrintCalls(text, *report.calls);
      if (report.memory) PrintMemory(text, *report.memory);
      if (report.project) PrintProject(text, *report.project);
      if (report.compiled) PrintCompiled(text, *report.compiled);
    }
    terminal.Finish();
  }
}

// What the run says on stderr after the report (its warnings, its failure, the check's reasons),
// and its exit status.
int SayOutcome(std::ostream& err, const Report& report) {
  for (const std::string& warning : report.warnings) {
    err << "vantrel-report: warning: " << ToTerminalText(warning) << "\n";
  }
  if (report.error) {
    err << "vantrel-report: " << ToTerminalText(FailureLine(*report.error, report.errorLocation))
        << "\n";
  }
  if (report.checkFailures) {
    for (const std::string& failure : *report.checkFailures) {
      err << "vantrel-report: check failed: " << ToTerminalText(failure) << "\n";
    }
  }
  // A failed reload outranks a failed check: with both, the reasons are printed above and the
  // status is still 1. The test is on reloadCompleted, so an error in a Report whose reload
  // completed does not lead to 1.
  if (!report.reloadCompleted) return 1;
  // An absent list and an empty one both give 0; a list with one reason or more gives 3.
  return report.checkFailures && !report.checkFailures->empty() ? 3 : 0;
}

}  // namespace

int RunReport(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const ParsedArguments parsed = ParseReportArguments(argc, argv, out, err);
  // Set when the arguments already settled the run: 0 after help or version, 2 for a usage error.
  // The options may be half filled then and are not read.
  if (parsed.exit) return *parsed.exit;
  const ReportOptions& options = parsed.options;
  if (!options.diff.empty()) {
    // The values are matched by position, so their order matters. Both entries of diff exist,
    // because the parser accepts --diff only with two values.
    return RunDiff({options.diff[0], options.diff[1], options.format, options.failIfGrows,
                    options.hideFile, options.allowOtherProject, options.deviceFile, options.check},
                   out, err);
  }
  // The bar is given err only when stderr is a terminal; otherwise it gets a null stream, which
  // keeps progress out of a redirected stderr.
  const std::unique_ptr<ProjectProgress> progress =
      TerminalProgressBar(IsTerminalStderr(err) ? &err : nullptr);
  const Report report = BuildReport(RequestOf(options), progress.get());
  RenderReport(out, report, options);
  return SayOutcome(err, report);
}

}  // namespace vantrel
