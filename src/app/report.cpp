#include "app/report.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/json_writer.h"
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

struct ReportOptions {
  std::vector<std::string> files;
  std::string hideFile;
  std::vector<std::string> globals;
  std::string format = "text";
  bool withSource = false;
  bool calls = false;
  bool check = false;
  bool memory = false;
  std::string deviceFile;
  bool project = false;
  bool compiled = false;
  bool summary = false;
  std::vector<std::string> diff;
  std::vector<std::string> failIfGrows;
  bool allowOtherProject = false;
};

// --- JSON: every text value carries the file's bytes one byte to one code point -----------

void WriteJson(JsonWriter& w, const Report& report, bool withSource) {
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
      out << heading << "\n  not a global of this listing\n";
    }
    if (g.error) out << "  Error: " << ToDisplayUtf8(ErrorBoxText(*g.error)) << "\n";
  }
}

}  // namespace

int RunReport(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  ReportOptions options;
  options.hideFile = DefaultHideFilePath();
  options.deviceFile = DefaultDeviceTablePath();

  CLI::App app(
      "Shows what the last build of a project left for one unit: its routines and, "
      "for each, the parameters, locals, eliminated locals, used globals and calls.",
      "vantrel-report");
  app.add_option("files", options.files,
                 "PROJECT_FILE UNIT_FILE, or one argument PROJECT_FILE,UNIT_FILE")
      ->expected(1, 2);
  app.add_option("--hide-file", options.hideFile,
                 "hide file with a section per device (default: the one beside the program; "
                 "a missing file hides nothing)");
  // One name per --global, so that the files may follow it.
  app.add_option("--global", options.globals,
                 "list the routines of the unit that use NAME; a NAME that is none of the "
                 "listing's globals (compared ignoring case) is said to be so (JSON: "
                 "unknownGlobals)")
      ->type_name("NAME")
      ->allow_extra_args(false);
  app.add_option("--format", options.format,
                 "output format; html writes one self-contained page that always holds the "
                 "call depth and the memory")
      ->check(CLI::IsMember({"text", "json", "html"}));
  app.add_flag("--with-source", options.withSource,
               "JSON only: add the normalised source lines and their comment states");
  app.add_flag("--calls", options.calls,
               "add the call graph of the caller table and the compiled code (each call marked "
               "where it was seen; without a caller table the code alone, from main and the "
               "Interrupt routines): each root's depth and deepest path, the worst case against "
               "the device's return stack (or, for a stack in RAM, its bytes against the data "
               "RAM the variables leave), recursion, and the callers and callees of the unit's "
               "routines");
  app.add_flag("--check", options.check,
               "exit 3 when the stack may overflow: the worst case exceeds the device's "
               "hardware stack, a stack in RAM needs more bytes than the variables leave, "
               "recursion was found, or there is no call graph to judge; the reasons go to "
               "stderr (JSON: check); implies --calls");
  app.add_flag("--memory", options.memory,
               "add where RAM and ROM go, in the device's terms: data RAM (against the part's, "
               "the compiler's work cells apart), registers and constants in program memory, "
               "each summed and in distinct bytes (each byte counted once, however many "
               "variables share it: the compiler overlays the locals of routines that never run "
               "at the same time); ROM in the core's unit and in bytes; per module, routine and "
               "variable, largest first");
  app.add_option("--devices,--device-stacks", options.deviceFile,
                 "device table (INI, a section per device or name pattern with Stack, "
                 "RamBytes, DataRam, DataSpaceEnd, Registers, RomSize, RomUnit; default: "
                 "Devices.ini beside the program, where a missing file knows no device; a FILE "
                 "named here must exist). "
                 "--device-stacks is its former name, accepted for this release only")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--diff", options.diff,
                 "compare two builds instead: each a listing (its project is the file of the "
                 "listing's name whose caller table, PROJECT_callertable.txt, is beside it, "
                 "whatever its extension) or a JSON report written with --calls --memory "
                 "(UTF-8, or UTF-16 with a byte order mark); shows routines, variables, RAM, "
                 "ROM and stack depth old -> new (JSON: diff)")
      ->type_name("OLD NEW")
      ->expected(2);
  app.add_option("--fail-if-grows", options.failIfGrows,
                 "with --diff: exit 3 when that figure grew (ram: the data RAM's distinct bytes; "
                 "rom: the ROM bytes; stack: the worst-case depth, or its bytes for a stack in "
                 "RAM); repeatable")
      ->check(CLI::IsMember({"ram", "rom", "stack"}))
      ->type_name("ram|rom|stack")
      ->allow_extra_args(false);
  app.add_flag("--allow-other-project", options.allowOtherProject,
               "with --diff: compare builds of different projects or devices, which are "
               "otherwise refused (exit 1)");
  app.footer(
      "Each routine shows the line of its heading in the file on disk (JSON: line, null when "
      "no heading was found; start keeps the analysis's own index). A reload that fails prints "
      "its error in the text's header block as well as on stderr (JSON: error).");
  app.add_flag("--project", options.project,
               "add every unit of the project: the units of the project file's [FILES] "
               "section and of the listing's modules, each with its routines or its failure; "
               "with --global, the routines of every unit that use NAME; the globals no "
               "routine uses. The unit file may then be left out");
  app.add_flag("--compiled", options.compiled,
               "hold each routine's source analysis against its compiled code in the listing: "
               "the globals and calls only the code names (what the source analysis missed) and "
               "only the source names, one line per routine that differs (JSON: compiled); "
               "implied by --project, which checks every unit's routines");
  app.add_flag("--summary", options.summary,
               "print only the header and one line each for the stack against the device, RAM "
               "and ROM (text only); the unit file may then be left out")
      ->excludes("--calls")
      ->excludes("--memory")
      ->excludes("--project")
      ->excludes("--global")
      ->excludes("--with-source")
      ->excludes("--compiled");
  app.set_version_flag("--version", std::string("vantrel-report ") + VANTREL_VERSION);

  try {
    app.parse(argc, argv);
    if (options.withSource && options.format != "json") {
      throw CLI::ValidationError("--with-source", "needs --format json");
    }
    if (options.diff.empty() == options.files.empty()) {
      throw CLI::ValidationError("files", "give PROJECT_FILE UNIT_FILE, or --diff OLD NEW");
    }
    if (!options.failIfGrows.empty() && options.diff.empty()) {
      throw CLI::ValidationError("--fail-if-grows", "needs --diff");
    }
    if (options.allowOtherProject && options.diff.empty()) {
      throw CLI::ValidationError("--allow-other-project", "needs --diff");
    }
    if (options.summary && options.format != "text") {
      throw CLI::ValidationError("--summary", "gives text only");
    }
    if (options.diff.empty()) {
      if (auto problem = ReportFilesProblem(options.files, options.project || options.summary)) {
        throw CLI::ValidationError("files", *problem);
      }
    }
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : 2;
  }

  if (!options.diff.empty()) {
    return RunDiff({options.diff[0], options.diff[1], options.format, options.failIfGrows,
                    options.hideFile, options.allowOtherProject, options.deviceFile},
                   out, err);
  }
  ReportRequest request;
  request.files = options.files;
  request.hideFile = options.hideFile;
  request.globals = options.globals;
  request.deviceFile = options.deviceFile;
  // The page always shows the call depth and the memory.
  const bool html = options.format == "html";
  request.calls = options.calls || html;
  request.check = options.check;
  request.memory = options.memory || html;
  request.project = options.project;
  request.compiled = options.compiled;
  request.summary = options.summary;
  const std::unique_ptr<ProjectProgress> progress =
      TerminalProgressBar(IsTerminalStderr(err) ? &err : nullptr);
  const Report report = BuildReport(request, progress.get());
  if (options.format == "json") {
    JsonWriter writer(out);
    WriteJson(writer, report, options.withSource);
    writer.Flush();
    out << "\n";
  } else if (options.format == "html") {
    PrintHtml(out, report);
  } else {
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
  if (!report.reloadCompleted) return 1;
  return report.checkFailures && !report.checkFailures->empty() ? 3 : 0;
}

}  // namespace vantrel
