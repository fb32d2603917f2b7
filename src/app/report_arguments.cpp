/*
 * Turns the command line into ReportOptions, and those into the request a report is built from.
 * Defaults go in first, CLI11 writes the given values over them, and the rules between options are
 * checked once the whole line is read, so the order of the arguments does not matter to them. A
 * broken rule throws the same kind of exception as CLI11's own checks, so one catch decides
 * between help and a usage error. The caller must look at the exit status first: when it is set,
 * the options are not to be used.
 */
#include "app/report_arguments.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <sstream>

#include "reading/command_line.h"
#include "reading/device_table.h"
#include "reading/read_build.h"
#include "support/display_text.h"

namespace vantrel {

ParsedArguments ParseReportArguments(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
  ParsedArguments parsed;
  // add_option keeps references to these fields, so parsed has to stay in place until the parse is
  // over.
  ReportOptions& options = parsed.options;
  // Set before the parse, because an option that is not given leaves its field as it is. The
  // ExistingFile check of --devices looks only at a given value, so the default path may name a
  // missing file.
  options.hideFile = DefaultHideFilePath();
  options.deviceFile = DefaultDeviceTablePath();

  CLI::App app(
      "Shows what the last build of a project left for one unit: its routines and, "
      "for each, the parameters, locals, eliminated locals, used globals and calls.",
      "vantrel-report");
  // Not marked as required, since --diff comes without files; whether one of the two was given is
  // checked after the parse. Only the number of values is limited here, and ReportFilesProblem
  // judges them later.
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
               "stderr (JSON: check); implies --calls. With --diff: judges the NEW build");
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
  // Exactly two values, so RunReport can take diff[0] and diff[1] once the list is not empty.
  app.add_option("--diff", options.diff,
                 "compare two builds instead: each a listing (its project is the file of the "
                 "listing's name whose caller table, PROJECT_callertable.txt, is beside it, "
                 "whatever its extension) or a JSON report written with --calls --memory "
                 "(UTF-8, or UTF-16 with a byte order mark); shows routines, variables, RAM, "
                 "ROM and stack depth old -> new (JSON: diff)")
      ->type_name("OLD NEW")
      ->expected(2);
  // One value per use, collected in order: --fail-if-grows ram --fail-if-grows rom gives the two
  // entries ram and rom.
  app.add_option("--fail-if-grows", options.failIfGrows,
                 "with --diff: exit 3 when that figure grew (ram: the data RAM's distinct bytes; "
                 "rom: the ROM bytes; stack: the worst-case depth, or its bytes for a stack in "
                 "RAM), saying on stderr what grew, old -> new; repeatable")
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
  // excludes looks each name up at once and throws when it is unknown, so --summary has to be
  // added after the options it names. --check is not among them, so the two can be given together.
  app.add_flag("--summary", options.summary,
               "print only the header and one line each for the stack against the device, RAM "
               "and ROM (text only); the unit file may then be left out")
      ->excludes("--calls")
      ->excludes("--memory")
      ->excludes("--project")
      ->excludes("--global")
      ->excludes("--with-source")
      ->excludes("--compiled");
  // --version ends the parse through an exception with exit code 0, as --help does, and is
  // answered in the catch below.
  app.set_version_flag("--version", std::string("vantrel-report ") + VANTREL_VERSION);

  try {
    app.parse(argc, argv);
    if (options.withSource && options.format != "json") {
      throw CLI::ValidationError("--with-source", "needs --format json");
    }
    // Equal in two cases, both refused: neither list was given (true == true) or both were (false
    // == false). Exactly one of them passes.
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
    if (!options.diff.empty()) {
      // What --diff does not read would be dropped without a word: refused instead, so that
      // nobody takes the comparison for one of those sections. (--hide-file, --devices and
      // --format reach the diff: a listing's side is read with them.)
      for (const char* unused : {"--project", "--global", "--memory", "--calls", "--with-source",
                                 "--compiled", "--summary"}) {
        // count throws for a name that was never added, and that exception is not a ParseError, so
        // the catch below would miss it: an option renamed above has to be renamed in this list
        // too.
        if (app.count(unused) > 0) {
          throw CLI::ValidationError(
              unused,
              "not used by --diff, which compares the two builds' totals, routines, "
              "variables and stack depth; leave it out");
        }
      }
    }
    if (options.diff.empty()) {
      // With --project or --summary the unit file may be left out, which the second argument tells
      // the check.
      if (auto problem = ReportFilesProblem(options.files, options.project || options.summary)) {
        throw CLI::ValidationError("files", *problem);
      }
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help, --version
      // Prints the help or the version to out and gives 0, so the run ends as a success without
      // building a report.
      parsed.exit = app.exit(e, out, err);
      return parsed;
    }
    // The message may quote an argument: its control characters are escaped as a run-time
    // error's are, so that an argument cannot drive the terminal.
    std::ostringstream usage;
    app.exit(e, out, usage);
    err << ToTerminalText(usage.str());
    // CLI11 has statuses of its own for the kinds of error; the value app.exit returned is
    // dropped, and a usage error ends with 2.
    parsed.exit = 2;
  }
  return parsed;
}

// Copies what decides how the report is built. The format itself and withSource stay behind, as
// RenderReport takes them from the options, and so do the settings of --diff, which RunReport
// handles before it gets here. With --format html alone, calls and memory both come out true.
ReportRequest RequestOf(const ReportOptions& options) {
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
  // The summary lines need the call graph and the memory, yet --summary excludes the options for
  // both, so calls and memory are false here; this flag is what stands for them in the request.
  request.summary = options.summary;
  return request;
}

}  // namespace vantrel
