/*
 * Draws the result of a project's analysis as JSON or as indented text, and shows a progress bar
 * on a terminal while the work runs. Both forms walk the same ProjectSection: first the units,
 * then the routines that use its globals, then the unused and set-apart globals; the JSON adds the
 * source callers. A section with an error yields only null or one error line. Routine references
 * are indexes into the project's units and their routines, so names are looked up in the same
 * analysis that holds the references.
 */
#include "app/report_project.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <ostream>

#include "reading/project_units.h"
#include "source/unit_routines.h"
#include "support/display_text.h"
#include "support/errors.h"
#include "support/integer_parse.h"

#ifdef _WIN32
#include <io.h>
#define VANTREL_ISATTY _isatty
#define VANTREL_FILENO _fileno
#else
#include <unistd.h>
#define VANTREL_ISATTY isatty
#define VANTREL_FILENO fileno
#endif

namespace vantrel {

namespace {

// A bar on the terminal, drawn only once the work has taken over a second, and wiped at the
// end so the report's own lines stay clean.
class ProgressBar final : public ProjectProgress {
 public:
  // A null out turns the bar off: Update returns early, drawn_ stays false, and so Finished never
  // touches the stream.
  explicit ProgressBar(std::ostream* out) : out_(out) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Started() override {
    // Restarts the clock and forgets an earlier bar, so one object can serve several runs.
    start_ = Clock::now();
    drawn_ = false;
  }
  void Update(std::size_t done, std::size_t total) override {
    // The test for a total of 0 also guards the division below.
    if (out_ == nullptr || total == 0 || Clock::now() - start_ < std::chrono::seconds(1)) return;
    // Multiplying first keeps the fraction: 10 of 40 units gives 30 * 10 / 40 = 7 marks and 23
    // dots, where 10 / 40 alone would be 0. done must not exceed total, or kWidth - filled would
    // wrap round.
    const std::size_t filled = kWidth * done / total;
    *out_ << "\rAnalysing the project [" << std::string(filled, '#')
          << std::string(kWidth - filled, '.') << "] " << done << "/" << total << " units"
          << std::flush;
    drawn_ = true;
  }
  void Finished() override {
    // The blanks must cover the longest line drawn. Its fixed text and bar take 61 characters, so
    // 70 blanks leave 9 for the counts, as in 1234/5678. The second return puts the cursor back at
    // the start for whatever is printed next.
    if (drawn_) *out_ << "\r" << std::string(kWidth + 40, ' ') << "\r" << std::flush;
    drawn_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kWidth = 30;
  std::ostream* out_;
  Clock::time_point start_ = Clock::now();
  bool drawn_ = false;
};

// Writes one array, empty when there are no references. Both lookups use at(), so a reference that
// does not belong to this project throws instead of reading past the end.
void WriteRefs(JsonWriter& w, const ProjectAnalysis& project, const std::vector<RoutineRef>& refs) {
  w.BeginArray();
  for (const RoutineRef& ref : refs) {
    const UnitAnalysis& unit = project.Units.at(ref.Unit);
    w.BeginObject();
    w.Key("unit").Text(UnitBaseNameOf(unit.Unit.Path));
    w.Key("routine").Text(unit.Routines.at(ref.Routine).Name);
    w.EndObject();
  }
  w.EndArray();
}

// Names (the listing's, in table order) to the routines of each name's class.
void WriteRefsByName(JsonWriter& w, const ProjectAnalysis& project,
                     const std::vector<std::string>& names,
                     const std::vector<std::vector<RoutineRef>>& refsByClass,
                     const NameClasses& classes) {
  static const std::vector<RoutineRef> kNone;
  const std::vector<std::string_view> keys(names.begin(), names.end());
  // A name without a value gets no member in the object. For the others the value, not the
  // position i, is the entry whose class is looked up, so names of one class show the same
  // routines. With no lists at all, each name written gets an empty array.
  const std::vector<std::optional<std::size_t>> values = MemberValues(keys);
  w.BeginObject();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!values[i]) continue;
    w.Key(keys[i]);
    WriteRefs(w, project,
              refsByClass.empty() ? kNone : refsByClass[classes.ClassOfEntry(*values[i])]);
  }
  w.EndObject();
}

// The caller's w.Key(...) argument is evaluated before this body runs, so the key is already
// written and exactly one value must follow, null for an empty text.
void WriteOptionalText(JsonWriter& w, const std::string& text) {
  if (text.empty()) {
    w.Null();
  } else {
    w.Text(text);
  }
}

}  // namespace

std::unique_ptr<ProjectProgress> TerminalProgressBar(std::ostream* out) {
  return std::make_unique<ProgressBar>(out);
}

bool IsTerminalStderr(const std::ostream& err) {
  // Compares the stream's address: a string stream or a file stream passed as err never counts as
  // the terminal, whatever the process's own standard error is.
  return &err == &std::cerr && VANTREL_ISATTY(VANTREL_FILENO(stderr)) != 0;
}

// Each path writes exactly one value, so the caller can place it after a key.
void WriteProjectJson(JsonWriter& w, const ProjectSection& section) {
  // The listing's failure is the report's own error.
  if (section.error) {
    w.Null();
    return;
  }
  const ProjectAnalysis& p = section.analysis;
  w.BeginObject();
  w.Key("units").BeginArray();
  for (const UnitAnalysis& unit : p.Units) {
    w.BeginObject();
    w.Key("file").Text(unit.Unit.File);
    w.Key("path").Text(unit.Unit.Path);
    w.Key("foundBy").Text(FoundByName(unit.Unit.FoundBy));
    w.Key("kind").Text(KindName(unit.Unit.Kind));
    // A unit that was not analysed passes no number, which keeps it apart from an analysed unit
    // with 0 routines.
    w.Key("routines").Number(unit.Analysed ? std::optional(unit.Routines.size()) : std::nullopt);
    WriteOptionalText(w.Key("error"), unit.Unit.Error);
    WriteOptionalText(w.Key("note"), unit.Unit.Note);
    // Only for a unit whose file is no longer what the build compiled, so that others keep their
    // shape.
    if (unit.ChangedSinceBuild) {
      w.Key("changedSinceBuild").BeginObject();
      w.Key("lines").Number(unit.ChangedSinceBuild->Lines);
      w.Key("compiledLines").Number(unit.ChangedSinceBuild->Compared);
      w.Key("firstLine").Number(unit.ChangedSinceBuild->FirstLine);
      w.EndObject();
    }
    w.EndObject();
  }
  w.EndArray();
  WriteRefsByName(w.Key("globalUsers"), p, section.globalNames, p.GlobalUsers, p.GlobalClasses);
  w.Key("unusedGlobals").TextArray(p.UnusedGlobals);
  w.Key("setApartGlobals").TextArray(p.SetApartGlobals);
  WriteRefsByName(w.Key("sourceCallers"), p, section.routineNames, p.SourceCallers,
                  p.RoutineClasses);
  w.EndObject();
}

// Text taken from the files or the listing goes through ToDisplayUtf8 before it is printed; the
// fixed labels do not need it.
void PrintProject(std::ostream& out, const ProjectSection& section) {
  out << "\nProject\n";
  if (section.error) {
    out << "  Error: " << ToDisplayUtf8(ErrorBoxText(*section.error)) << "\n";
    return;
  }
  const ProjectAnalysis& p = section.analysis;
  out << "  Units\n";
  for (const UnitAnalysis& unit : p.Units) {
    out << "    " << ToDisplayUtf8(unit.Unit.File) << " (" << KindName(unit.Unit.Kind) << ", from "
        << FoundByText(unit.Unit.FoundBy) << ")";
    // Without an analysis the count is left out, since "0 routines" would be a claim about the
    // unit.
    if (unit.Analysed) {
      out << ": " << Plural(unit.Routines.size(), "routine", "routines");
    }
    out << "\n";
    if (!unit.Unit.Path.empty()) out << "      Path:  " << ToDisplayUtf8(unit.Unit.Path) << "\n";
    if (!unit.Unit.Note.empty()) out << "      Note:  " << ToDisplayUtf8(unit.Unit.Note) << "\n";
    if (unit.ChangedSinceBuild) {
      out << "      Changed: " << ToDisplayUtf8(SourceChangeText(unit.Unit.Path, *unit.ChangedSinceBuild))
          << "\n";
    }
    if (!unit.Unit.Error.empty()) {
      out << "      Error: " << ToDisplayUtf8(ErrorBoxText(unit.Unit.Error)) << "\n";
    }
  }
  // Only the names in section.globals get a list here, whereas the JSON goes through globalNames.
  for (const std::string& global : section.globals) {
    out << "  Routines of the project using Global Identifier \"" << ToDisplayUtf8(global)
        << "\"\n";
    const std::vector<RoutineRef>& users = p.UsersOfGlobal(global);
    if (users.empty()) out << "    (none)\n";
    for (const RoutineRef& ref : users)
      out << "    " << ToDisplayUtf8(p.QualifiedName(ref)) << "\n";
  }
  out << "  Globals used by no routine of the project\n";
  if (p.UnusedGlobals.Empty()) out << "    (none)\n";
  for (std::string_view name : p.UnusedGlobals) out << "    " << ToDisplayUtf8(name) << "\n";
  out << "  Registers and compiler cells (never counted as unused)\n";
  if (p.SetApartGlobals.Empty()) out << "    (none)\n";
  for (std::string_view name : p.SetApartGlobals) out << "    " << ToDisplayUtf8(name) << "\n";
  // The lists above are printed even after a cancel; this line tells the reader that they rest on
  // part of the units.
  if (p.Cancelled) out << "  Cancelled: not every unit was analysed\n";
}

}  // namespace vantrel
