/*
 * Feeds arbitrary bytes to the readers, parsers and analyses and aborts at the first result that
 * breaks a rule. A target turns its bytes into text, runs the code under test, usually through
 * Allowing or NoFailure, and checks what comes back with Expect: against a plainer implementation,
 * against a second route to the same answer, or against properties that must hold. Failed checks
 * end in Finding, which prints the input name that SetCurrentInput stored beforehand. The listing
 * and unit source targets share RunSource, which needs a model whose tables and name indexes are
 * already built.
 */
#include "targets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "analysis/call_graph.h"
#include "diff/build_snapshot.h"
#include "embedded_example.h"
#include "listing/analyse_listing.h"
#include "listing/compiled_code.h"
#include "reading/command_line.h"
#include "reading/device_table.h"
#include "reading/project_units.h"
#include "reading/read_build.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "source/word_matching.h"
#include "support/display_text.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/ini_document.h"
#include "support/name_table.h"
#include "support/simple_ini_file.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"
#include "testing/linear_name_lookup.h"
#include "testing/literal_reference.h"
#include "testing/plain_line_rules.h"
#include "testing/temp_folder.h"
#include "testing/work_model.h"

namespace vantrel::fuzz {
using vantrel::testing::WorkModel;

namespace {

// The function's static string is the one piece of state that Finding and SetCurrentInput share.
// Under libFuzzer nothing here replaces the default text; the replay tool sets a file name before
// each run.
std::string& CurrentInput() {
  static std::string name = "(libFuzzer input)";
  return name;
}

// The views need not end in a NUL, hence the explicit lengths. A NUL inside the text would still
// cut the output short, so fuzzed bytes go through Quoted first. Being [[noreturn]], it lets
// Allowing end its last handlers without a return value.
[[noreturn]] void Finding(std::string_view stage, std::string_view what) {
  std::fprintf(stderr, "\n*** fuzz finding in %.*s, input %s:\n    %.*s\n",
               static_cast<int>(stage.size()), stage.data(), CurrentInput().c_str(),
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

// An ordinary function, so the message is built even when the condition holds. Whatever the
// message expression indexes must therefore be valid on passing runs too, and costly messages slow
// down every execution.
void Expect(bool condition, std::string_view stage, std::string_view what) {
  if (!condition) Finding(stage, what);
}

// Renders fuzzed bytes as plain ASCII of bounded length. Quotes, backslashes and bytes outside
// 32..126 become hex escapes: a line feed, byte 10, has the high digit 10 >> 4 = 0 and the low
// digit 10 & 15 = 10, giving \x0a.
std::string Quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text.substr(0, 200)) {
    // Without the cast, a char above 127 could be negative and would index kHex before its start.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && c != '"' && c != '\\') {
      shown += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  if (text.size() > 200) shown += "...";
  return shown + "\"";
}

// How one operation ended: completed, or with one of the failures the analysis may report.
struct Outcome {
  // Equality covers the message as well as this flag, so two implementations agree only if they
  // fail with the same text, not merely both fail.
  bool failed = false;
  std::string message;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string Describe(const Outcome& outcome) {
  return outcome.failed ? "failed with " + Quoted(outcome.message) : std::string("completed");
}

// Runs the action and turns the three failures that the analysis may report into an Outcome that
// can be compared. Anything else thrown is a finding. Handlers are tried in order, so the general
// std::exception handler has to stay below the three specific ones.
template <class Action>
Outcome Allowing(std::string_view stage, Action&& action) {
  try {
    action();
    return {};
  } catch (const RangeError& e) {
    return {true, e.what()};
  } catch (const OverflowError& e) {
    return {true, e.what()};
  } catch (const ConversionError& e) {
    return {true, e.what()};
  } catch (const std::exception& e) {
    Finding(stage, std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Finding(stage, "an exception that is no std::exception");
  }
}

// The strict counterpart of Allowing, for operations that must report trouble in their result and
// not by throwing. Here even a RangeError or ConversionError is a finding.
template <class Action>
void NoFailure(std::string_view stage, Action&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    Finding(stage, std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Finding(stage, "an exception that is no std::exception");
  }
}

// An empty input may come with a null pointer, as from an empty vector's data(), so size 0 yields
// a default view without touching data. The view borrows the bytes and must not outlive the
// target's call.
std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// --- Listing ------------------------------------------------------------------------------

// Names the compiler adds on its own, one in another case than the listing's.
StringList FuzzHideList() {
  return StringList(std::vector<std::string>{"__Lib_System_Temp", "fsr_save", "R1"});
}

// Compares row by row and in order, so the same rows in another sequence count as a difference.
// FuzzListing calls this even when both analyses failed, which means that the tables filled up to
// the failure must agree as well.
void CompareListingTables(const WorkModel& indexed, const WorkModel& literal) {
  constexpr std::string_view kStage = "AnalyseListing against the plain reference";
  // The size check has to precede the loop: it is what keeps index i within the literal table.
  Expect(indexed.Listing.RoutineTable.size() == literal.Listing.RoutineTable.size(), kStage,
         "RoutineTable has " + std::to_string(indexed.Listing.RoutineTable.size()) +
             " rows, expected " + std::to_string(literal.Listing.RoutineTable.size()));
  for (std::size_t i = 0; i < indexed.Listing.RoutineTable.size(); ++i) {
    const ProcedureItem& a = indexed.Listing.RoutineTable[i];
    const ProcedureItem& b = literal.Listing.RoutineTable[i];
    Expect(a == b, kStage,
           "RoutineTable row " + std::to_string(i) + ": " + Quoted(a.Name) + "/" +
               Quoted(a.Module) + ", expected " + Quoted(b.Name) + "/" + Quoted(b.Module));
  }
  Expect(indexed.Listing.ModuleList == literal.Listing.ModuleList, kStage, "ModuleList differs");
  Expect(indexed.Listing.VariableTable.size() == literal.Listing.VariableTable.size(), kStage,
         "VariableTable has " + std::to_string(indexed.Listing.VariableTable.size()) +
             " rows, expected " + std::to_string(literal.Listing.VariableTable.size()));
  for (std::size_t i = 0; i < indexed.Listing.VariableTable.size(); ++i) {
    const VariableItem& a = indexed.Listing.VariableTable[i];
    const VariableItem& b = literal.Listing.VariableTable[i];
    Expect(a == b, kStage,
           "VariableTable row " + std::to_string(i) + ": " + Quoted(a.Name) + "/" +
               Quoted(a.Module) + "/" + Quoted(a.Routine) + " size " + std::to_string(a.Size) +
               " address " + std::to_string(a.Address) + ", expected " + Quoted(b.Name) + "/" +
               Quoted(b.Module) + "/" + Quoted(b.Routine) + " size " + std::to_string(b.Size) +
               " address " + std::to_string(b.Address));
  }
  Expect(indexed.Listing.GlobalNames == literal.Listing.GlobalNames, kStage, "GlobalNames differs");
  Expect(indexed.Listing.ConstantTable == literal.Listing.ConstantTable, kStage,
         "ConstantTable differs");
}

// Tests properties that hold without a second implementation. They are promised only for an
// analysis that completed, so FuzzListing returns before this call when it failed.
void CheckListingTables(const WorkModel& model) {
  constexpr std::string_view kStage = "AnalyseListing result";
  Expect(model.Listing.RoutineTable.size() <= 65536 && model.Listing.VariableTable.size() <= 65536,
         kStage, "a table beyond 65536 rows");
  // An empty ModuleList is accepted; once it has an entry, the four pseudo-modules must lead it in
  // this order.
  if (!model.Listing.ModuleList.empty()) {
    Expect(model.Listing.ModuleList.size() >= 4 &&
               model.Listing.ModuleList[0].Name == kUnknownModule &&
               model.Listing.ModuleList[1].Name == kGlobalModule &&
               model.Listing.ModuleList[2].Name == kAllModule &&
               model.Listing.ModuleList[3].Name == kAllWithoutUnknownModule,
           kStage, "ModuleList does not begin with the four pseudo-modules");
  }
  // Each name is compared with those before it, so a pair is tested once. The comparison is exact:
  // names that differ in letter case count as two modules.
  for (std::size_t i = 0; i < model.Listing.ModuleList.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      Expect(model.Listing.ModuleList[i].Name != model.Listing.ModuleList[k].Name, kStage,
             "ModuleList holds " + Quoted(model.Listing.ModuleList[i].Name) + " twice");
    }
  }
  std::vector<std::string> globals;
  for (const VariableItem& v : model.Listing.VariableTable) {
    Expect(v.Size >= 1 && v.Size <= 2147483647u, kStage, "a size out of 1..2147483647");
    Expect(v.Address <= 0x1FFFFFFFu, kStage, "an address beyond 29 bits");
    Expect(!v.Module.empty() || !v.Routine.empty(), kStage,
           "variable " + Quoted(v.Name) + " without module and routine");
    // Collected in table order, so the comparison below checks the sequence and the repeats in
    // GlobalNames, not just which names occur.
    if (v.Routine.empty()) globals.push_back(v.Name);
  }
  Expect(model.Listing.GlobalNames.Lines() == globals, kStage,
         "GlobalNames is not the names of the rows without routine");
  // Every name reaches the screen through the display conversion.
  for (const ProcedureItem& p : model.Listing.RoutineTable) {
    Expect(IsValidUtf8(ToDisplayUtf8(p.Name)), kStage, "display text of a name is no UTF-8");
  }
}

// --- Source -------------------------------------------------------------------------------

void CheckLineStates(const WorkModel& model) {
  constexpr std::string_view kStage = "ComputeLineStates";
  // Also guards the loop, which uses one index for both LineStates and SourceLines.
  Expect(model.Unit.LineStates.size() == model.Unit.SourceLines.Count(), kStage,
         "LineStates and SourceLines differ in length");
  // The first line has to start in state 0. From then on each line's EndState is carried into the
  // next turn, so a broken link shows at the line where it occurs.
  CommentState previous = 0;
  for (std::size_t i = 0; i < model.Unit.LineStates.size(); ++i) {
    const LineStatesEntry& entry = model.Unit.LineStates[i];
    // StartState needs no range check of its own: it equals either the initial 0 or an EndState
    // that already passed the limit of 2.
    Expect(entry.StartState == previous && entry.EndState <= 2, kStage,
           "line " + std::to_string(i) + " does not start where the line before ended");
    std::string_view line = model.Unit.SourceLines[i];
    // Entry k is the state at position k, and the entry at line.size() is read as well, so the
    // result must reach one place past the last character. That final entry is what the line hands
    // on to its successor.
    const TLineComments states = LineCommentStates(line, entry.StartState);
    Expect(states.back() == entry.EndState, kStage,
           "EndState of line " + std::to_string(i) + " differs from LineCommentStates");
    // The early-stopping lookup against the whole array, at the places that matter.
    std::vector<std::size_t> probes = {0, line.size() / 2, line.size()};
    // The limit is tested before a pair is added. Starting from 3 probes, the count goes 5, 7 and
    // so on up to 23, which still admits one more pair, so a line gets at most 25 probes.
    for (std::size_t k = 0; k < line.size() && probes.size() < 24; ++k) {
      const char c = line[k];
      if (c == '{' || c == '}' || c == '(' || c == '*' || c == ')') {
        // Both sides of the character are probed because a state can change on either side of a
        // delimiter, and the two-character ones such as (* make an error by one place easy.
        probes.push_back(k);
        probes.push_back(k + 1);
      }
    }
    for (const std::size_t k : probes) {
      if (k > line.size()) continue;
      Expect(CommentStateAt(line, entry.StartState, k) == states[k], kStage,
             "CommentStateAt differs from LineCommentStates at entry " + std::to_string(k) +
                 " of " + Quoted(line));
    }
    previous = entry.EndState;
  }
}

// The identifier extraction with its hashed "already there" test against the list's own lookup.
void CheckIdentifierExtraction(const StringList& lines) {
  // None of the three is cleared between lines, so an identifier repeated on a later line also
  // exercises the duplicate test. known belongs to hashed and has to follow it through every call;
  // used with another list, it would describe the wrong contents.
  StringList plain;
  StringList hashed;
  ListLookupKeys known;
  for (std::string_view line : lines) {
    const Outcome a = Allowing("ExtractIdentifiers", [&] { ExtractIdentifiers(line, plain); });
    const Outcome b =
        Allowing("ExtractIdentifiers", [&] { ExtractIdentifiers(line, hashed, known); });
    // Comparing after each line, not once at the end, lets the message quote the first line on
    // which the two lists part.
    Expect(a == b && plain == hashed, "ExtractIdentifiers",
           "the hashed lookup and the list's lookup disagree on " + Quoted(line));
  }
}

// The word tests of the unit routine locator and the routine analysis.
struct WordTest {
  // The word and both character sets go unchanged to FindWord and to plain::FindWord, so a
  // difference in the answers can only come from the two implementations.
  std::string_view word;
  CharSet before;
  CharSet after;
};

// Every row is tried on every line, including lines where the analysis would not look for that
// word. A new word test in the locator or the analysis needs a row here to be compared with the
// plain rule.
const WordTest kWordTests[] = {
    {"Implementation", {}, {' '}},
    {"Procedure", {}, {' '}},
    {"Function", {}, {' '}},
    {"forward", {' ', ';'}, {' ', ';'}},
    {"external", {' ', ';'}, {' ', ';'}},
    {"Var", {}, {' '}},
    {"Begin", {' '}, {' '}},
    {"End", {' '}, {' ', '.', ';'}},
};

// Every line through the analysis's line rules and through their plain versions. Before the
// routine locator the lines are as loaded; after it, normalised.
void CheckLineRules(const WorkModel& model, bool normalised) {
  for (std::size_t i = 0; i < model.Unit.SourceLines.Count(); ++i) {
    std::string_view line = model.Unit.SourceLines[i];
    const std::string where = " on line " + std::to_string(i) + " " + Quoted(line);
    Expect(IsCommentLine(model.Unit, i) == plain::IsCommentLine(model, i), "IsCommentLine",
           "differs from the plain rule" + where);
    for (const WordTest& test : kWordTests) {
      // Both start at 0 and are assigned only if the call returns. When both calls throw the same
      // failure the values thus still match, and the outcomes alone decide.
      std::size_t fast = 0;
      std::size_t slow = 0;
      const Outcome a = Allowing(
          "FindWord", [&] { fast = FindWord(model.Unit, i, test.word, test.before, test.after); });
      const Outcome b = Allowing("plain FindWord", [&] {
        slow = plain::FindWord(model, i, test.word, test.before, test.after);
      });
      Expect(a == b && fast == slow, "FindWord",
             std::string(test.word) + " gives " + std::to_string(fast) + ", the plain rule " +
                 std::to_string(slow) + where);
    }
    std::string blanked;
    std::string plainBlanked;
    const Outcome a = Allowing("BlankStringLiterals", [&] { blanked = BlankStringLiterals(line); });
    const Outcome b = Allowing("plain BlankStringLiterals",
                               [&] { plainBlanked = plain::BlankStringLiterals(line); });
    Expect(a == b && blanked == plainBlanked, "BlankStringLiterals",
           "differs from the plain rule" + where);
    // The two rules below are compared only on the lines as loaded, in the first of RunSource's
    // two calls.
    if (normalised) continue;
    Expect(RemoveSpaceBeforeSemicolon(model.Unit, i) == plain::RemoveSpaceBeforeSemicolon(model, i),
           "RemoveSpaceBeforeSemicolon", "differs from the plain rule" + where);
    Expect(StripComments(line) == plain::StripComments(line), "StripComments",
           "differs from the plain rule" + where);
  }
}

// Equal neighbours pass, so this is no test for duplicates. Starting at 1 makes empty and
// one-entry lists sorted without reading any entry.
bool IsSortedIgnoringCase(const StringList& list) {
  for (std::size_t i = 1; i < list.Count(); ++i) {
    if (CompareUpper(list[i - 1], list[i]) > 0) return false;
  }
  return true;
}

void CheckUnitRoutines(const WorkModel& model) {
  constexpr std::string_view kStage = "LocateUnitRoutines result";
  const StringList& names = model.Unit.UnitRoutines;
  std::size_t mains = 0;
  // Counts the exact lower-case spelling only; a routine named Main is ordered like any other.
  for (std::string_view name : names) mains += name == "main" ? 1 : 0;
  if (mains > 1) return;  // equal "main" entries compare as smaller both ways
  // Either 0 or 1 here, and so the index of the first routine that takes part in the ordering.
  std::size_t first = mains;
  if (mains == 1) Expect(names[0] == "main", kStage, "\"main\" is not first");
  // Starting at first + 1 keeps "main" out of the comparisons. For main, Alpha, Beta, first is 1
  // and the loop begins with Alpha against Beta; comparing main with Alpha would report a correct
  // list as unsorted.
  for (std::size_t i = first + 1; i < names.Count(); ++i) {
    Expect(CompareUpper(names[i - 1], names[i]) <= 0, kStage,
           "routines out of order: " + Quoted(names[i - 1]) + " before " + Quoted(names[i]));
  }
}

struct RoutineLists {
  // ListsOf fills these by position. They all have the same type, so a changed order would still
  // compile while the checks read the wrong lists.
  StringList parameters, locals, eliminated, used, calls, globals;
  friend bool operator==(const RoutineLists&, const RoutineLists&) = default;
};

RoutineLists ListsOf(const WorkModel& model) {
  return {model.Results.Parameters,       model.Results.LocalVariables,
          model.Results.EliminatedLocals, model.Results.UsedIdentifiers,
          model.Results.CalledRoutines,   model.Results.UsedGlobals};
}

// Looks only at lists from a completed analysis; RunSource skips it after a failure, when the
// lists may be half filled.
void CheckRoutineLists(const WorkModel& model, const std::string& routineName) {
  constexpr std::string_view kStage = "AnalyseRoutine result";
  const RoutineLists lists = ListsOf(model);
  for (const StringList* list : {&lists.parameters, &lists.locals, &lists.eliminated, &lists.used,
                                 &lists.calls, &lists.globals}) {
    Expect(IsSortedIgnoringCase(*list), kStage, "a list of " + Quoted(routineName) + " unsorted");
  }
  // Called routines and used globals are both picks from the used identifiers, so a name that
  // appears in either but not in used has come from somewhere else.
  for (const StringList* list : {&lists.calls, &lists.globals}) {
    for (std::string_view name : *list) {
      Expect(lists.used.IndexOf(name) >= 0, kStage,
             Quoted(name) + " classified but not among the used identifiers");
    }
  }
  // The routine name is matched in any letter case, unlike the count in CheckUnitRoutines.
  if (EqualsUpper(routineName, "MAIN")) {
    Expect(lists.eliminated.Empty(), kStage, "main with eliminated locals");
  }
}

// The reload's source steps and every analysis on a model whose listing tables are ready.
// With compareLookups the analysis also runs on plain table scans and must agree.
void RunSource(WorkModel& model, std::string_view source, std::size_t globalChoice,
               bool compareLookups, std::size_t maxRoutines) {
  // The order matters. Lines are trimmed before their states are computed, because CheckLineStates
  // derives the states again from the text as it stands. The extraction and line rule checks come
  // next, while the lines are still as loaded, since LocateUnitRoutines normalises them.
  model.Unit.SourceLines = StringList(SplitLines(source));
  TrimLines(model.Unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
  NoFailure("ComputeLineStates", [&] { ComputeLineStates(model.Unit); });
  CheckLineStates(model);
  CheckIdentifierExtraction(model.Unit.SourceLines);
  CheckLineRules(model, false);

  const Outcome located = Allowing("LocateUnitRoutines", [&] {
    LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  });
  // Checked before the failure return, so even a locator that stopped half-way must leave the two
  // lists equally long.
  Expect(model.Unit.UnitRoutineStarts.size() == model.Unit.UnitRoutines.Count(),
         "LocateUnitRoutines", "UnitRoutineStarts and UnitRoutines differ in length");
  if (located.failed) return;
  CheckUnitRoutines(model);
  CheckLineRules(model, true);

  // A fuzzed listing may give the unit thousands of routines; a few show the analysis.
  const std::size_t analysed = std::min<std::size_t>(model.Unit.UnitRoutines.Count(), maxRoutines);
  // FuzzListing passes 8 because each routine is analysed twice there; FuzzUnitSource passes 1000
  // and runs the indexed analysis alone.
  for (std::size_t i = 0; i < analysed; ++i) {
    const std::string name(model.Unit.UnitRoutines[i]);
    const std::uint32_t start = model.Unit.UnitRoutineStarts[i];
    const Outcome indexed = Allowing("AnalyseRoutine", [&] {
      AnalyseRoutine(model.Listing, model.Unit, start, name, model.Results);
    });
    // Taken now because the second analysis writes to the same model.Results. Read later, both
    // sides of the comparison would be the second run's lists.
    const RoutineLists indexedLists = ListsOf(model);
    if (!indexed.failed) CheckRoutineLists(model, name);
    if (compareLookups) {
      const testing::LinearNameLookup linear(model.Listing);
      const Outcome scanned = Allowing("AnalyseRoutine", [&] {
        AnalyseRoutine(model.Listing, model.Unit, start, name, model.Results, linear);
      });
      // The lists are compared whatever the outcome, so two runs that fail alike must also have
      // got equally far.
      Expect(indexed == scanned && indexedLists == ListsOf(model),
             "AnalyseRoutine against plain table scans",
             "routine " + Quoted(name) + ": " + Describe(indexed) + " against " +
                 Describe(scanned) + ", or the lists differ");
    }
  }

  // Besides having nothing to search for, an empty list would make the modulo below divide by
  // zero.
  if (model.Listing.GlobalNames.Empty()) return;
  // Wraps any choice into the list: choice 66 with 20 globals picks index 6.
  const std::string global(
      model.Listing.GlobalNames[globalChoice % model.Listing.GlobalNames.Count()]);
  StringList users;
  const Outcome searched = Allowing("FindRoutinesUsingGlobal", [&] {
    FindRoutinesUsingGlobal(model.Listing, model.Unit, global, users, model.Results);
  });
  // The users found are checked even if the search ended with an allowed failure, so a partial
  // result must already be free of strangers and repeats.
  for (std::size_t i = 0; i < users.Count(); ++i) {
    Expect(model.Unit.UnitRoutines.IndexOf(users[i]) >= 0, "FindRoutinesUsingGlobal",
           Quoted(users[i]) + " is no routine of the unit");
    for (std::size_t k = 0; k < i; ++k) {
      Expect(!EqualsIgnoringCaseLatin1(users[i], users[k]), "FindRoutinesUsingGlobal",
             Quoted(users[i]) + " listed twice");
    }
  }
  (void)searched;
}

// The module of "main" in the fuzzed tables, so that the program's source meets its routines.
std::string UnitFileFor(const WorkModel& model) {
  // Prefers the module of "main", then the first module name that is not empty, then Blinker. With
  // the rows Init in Motor and main in Blinker the result is C:\Proj\Blinker.mpas; without the
  // main row it is C:\Proj\Motor.mpas.
  std::string module;
  for (const ProcedureItem& routine : model.Listing.RoutineTable) {
    if (EqualsUpper(routine.Name, "MAIN")) return "C:\\Proj\\" + routine.Module + ".mpas";
    if (module.empty()) module = routine.Module;
  }
  return "C:\\Proj\\" + (module.empty() ? std::string("Blinker") : module) + ".mpas";
}

// The bundled example's listing, analysed once.
const WorkModel& ExampleModel() {
  // Built on first use and then shared by all later runs in the process, hence const. A target
  // that changes the model, such as FuzzUnitSource, works on a copy, or one input would influence
  // the next.
  static const WorkModel model = [] {
    WorkModel m;
    m.ListingLines = StringList(SplitLines(ExampleListing()));
    m.HideList = FuzzHideList();
    NoFailure("the example listing",
              [&] { AnalyseListing(m.ListingLines, m.HideList, m.Listing); });
    // The indexes are made from the finished tables, so this has to follow AnalyseListing;
    // RunSource relies on them being there.
    BuildNameIndexes(m.Listing);
    return m;
  }();
  return model;
}

// --- INI ----------------------------------------------------------------------------------

// One scratch file per process, in a folder of its own that is removed at exit.
const std::string& ScratchIniFile() {
  // Static like the path: a local folder would be removed on return, leaving the path pointing
  // into a folder that is gone. Every run reuses the one file and overwrites it.
  static const testing::TempFolder folder("vantrel-fuzz");
  static const std::string path = folder.Path("input.ini");
  return path;
}

// --- Caller table -------------------------------------------------------------------------

bool HasEdge(const CallGraph& graph, std::uint32_t caller, std::uint32_t callee) {
  // caller must be a valid index into Routines, as it is not checked here; callee is only
  // compared, so any value will do.
  const std::vector<std::uint32_t>& callees = graph.Routines[caller].Callees;
  return std::find(callees.begin(), callees.end(), callee) != callees.end();
}

// Checks that Callers and Callees mirror each other: each callee lists its caller exactly once,
// each caller has the call, and no callee is repeated.
void CheckEdges(const CallGraph& graph) {
  constexpr std::string_view kStage = "BuildCallGraph edges";
  std::size_t unknown = 0;
  for (std::uint32_t r = 0; r < graph.Routines.size(); ++r) {
    const CallGraphRoutine& routine = graph.Routines[r];
    // Looking each routine up by its own name also shows that no two entries share a name, since
    // Find could return only one of them.
    Expect(graph.Find(routine.Name) == r, kStage, "Find misses " + Quoted(routine.Name));
    unknown += routine.Known ? 0 : 1;
    for (const std::uint32_t callee : routine.Callees) {
      // at() turns an index beyond Routines into an exception, which ends the run, where plain
      // indexing would read stray memory.
      const std::vector<std::uint32_t>& back = graph.Routines.at(callee).Callers;
      Expect(std::count(back.begin(), back.end(), r) == 1, kStage,
             "callee " + Quoted(graph.Routines[callee].Name) + " lacks its caller once");
      Expect(std::count(routine.Callees.begin(), routine.Callees.end(), callee) == 1, kStage,
             "a callee twice");
    }
    for (const std::uint32_t caller : routine.Callers) {
      Expect(HasEdge(graph, caller, r), kStage, "a caller without the call");
    }
  }
  Expect(unknown == graph.UnknownNames.size(), kStage, "UnknownNames is not the unknown routines");
  for (const std::uint32_t r : graph.UnknownNames) {
    Expect(!graph.Routines.at(r).Known, kStage, "a known routine among the unknown names");
  }
}

// The roots by a plain scan: each name at column 0 once, with the most tabs on any accepted
// line under it (the depth read from the indentation alone, which the merged calls may only
// deepen).
std::vector<std::pair<std::string, std::uint32_t>> PlainRootDepths(const StringList& lines) {
  // For the lines main, tab Init, tab tab Delay the result is one root, MAIN with depth 2. Roots
  // keep the order of their first appearance, which CheckRoots relies on when it compares them by
  // position.
  std::vector<std::pair<std::string, std::uint32_t>> roots;
  std::size_t current = 0;
  bool first = true;
  for (const std::string_view raw : lines) {
    std::string line(raw);
    // A byte order mark can only open the file. Left in place, it would become part of the first
    // root's name.
    if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    first = false;
    // Everything from the first line with a NUL byte onwards is left out of the scan.
    if (line.find('\0') != std::string::npos) break;
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    // Trailing blanks and tabs are gone by now, so a line of tabs alone is empty, finds nothing
    // and is skipped.
    const std::size_t tabs = line.find_first_not_of('\t');
    if (tabs == std::string::npos) continue;
    if (tabs == 0) {
      // Names are cut to 255 bytes and put in upper case before they are compared, so main and
      // MAIN are one root.
      const std::string key = UpperCase(line.substr(0, 255));
      // The size serves as "not found". If the loop meets the same key, current moves back to that
      // earlier root and the lines that follow deepen it; otherwise the new root is appended at
      // exactly this index.
      current = roots.size();
      for (std::size_t r = 0; r < roots.size(); ++r) {
        if (roots[r].first == key) current = r;
      }
      if (current == roots.size()) roots.push_back({key, 0});
    } else {
      // Needs a name at column 0 to have come before, as current would otherwise index an empty
      // vector. CheckRoots is reached only for tables that BuildCallGraph accepted.
      roots[current].second = std::max(roots[current].second, static_cast<std::uint32_t>(tabs));
    }
  }
  return roots;
}

// The longest chain of calls below each routine by relaxing every edge until nothing changes:
// exact where no cycle is reachable (it settles within as many rounds as there are routines).
std::vector<std::uint32_t> PlainLongestChains(const CallGraph& graph) {
  // For main calling A and A calling B, stored in that order, the first round gives main 1 and A
  // 1, the second raises main to 2, and the third changes nothing and ends the loop.
  const std::size_t n = graph.Routines.size();
  std::vector<std::uint32_t> below(n, 0);
  for (std::size_t round = 0; round <= n; ++round) {
    bool changed = false;
    for (std::size_t r = 0; r < n; ++r) {
      for (const std::uint32_t callee : graph.Routines[r].Callees) {
        // The limit of n stops the values from growing without end around a cycle. What a routine
        // on or above a cycle gets is therefore no real length, and CheckRoots does not use it for
        // recursive roots.
        if (below[callee] < n && below[callee] + 1 > below[r]) {
          below[r] = below[callee] + 1;
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
  return below;
}

// Compares the roots with two independent calculations, the indentation scan and the relaxed
// chains, and then walks each reported path and cycle along the graph's own edges.
void CheckRoots(const CallGraph& graph, const StringList& lines) {
  constexpr std::string_view kStage = "BuildCallGraph roots";
  const auto plain = PlainRootDepths(lines);
  Expect(plain.size() == graph.Roots.size(), kStage,
         std::to_string(graph.Roots.size()) + " roots, the plain scan " +
             std::to_string(plain.size()));
  const std::vector<std::uint32_t> longest = PlainLongestChains(graph);
  bool recursive = false;
  for (std::size_t r = 0; r < graph.Roots.size() && r < plain.size(); ++r) {
    const CallRoot& root = graph.Roots[r];
    recursive = recursive || root.Recursive;
    Expect(UpperCase(graph.Routines[root.Routine].Name) == plain[r].first, kStage,
           "root " + Quoted(graph.Routines[root.Routine].Name) + " out of the table's order");
    const std::vector<std::uint32_t> path = root.DeepestPath.ToVector();
    Expect(!path.empty() && path.front() == root.Routine, kStage, "a deepest path off its root");
    for (std::size_t i = 1; i < path.size(); ++i) {
      Expect(HasEdge(graph, path[i - 1], path[i]), kStage, "a deepest path off the graph");
    }
    // With a cycle below it a root has no longest chain, so only its path, checked above, can be
    // judged.
    if (root.Recursive) continue;
    // The indentation is a lower bound, since calls merged from another place in the table can
    // make the chain longer; the relaxed chain has to match exactly.
    Expect(root.Depth >= plain[r].second && root.Depth == longest[root.Routine], kStage,
           "root " + Quoted(graph.Routines[root.Routine].Name) + " depth " +
               std::to_string(root.Depth) + ", by indentation " + std::to_string(plain[r].second) +
               ", the longest chain " + std::to_string(longest[root.Routine]));
    // Depth counts calls and the path counts routines: main, Init, Delay is depth 2 with three
    // entries.
    Expect(path.size() == std::size_t{root.Depth} + 1, kStage,
           "a deepest path of the wrong length");
  }
  for (const auto& cycle : graph.Cycles) {
    // The edge from the last entry to the first closes the cycle. A routine that calls itself is a
    // cycle of one entry, where both ends are the same.
    Expect(!cycle.empty() && HasEdge(graph, cycle.back(), cycle.front()), kStage,
           "a cycle that does not close");
    for (std::size_t i = 1; i < cycle.size(); ++i) {
      Expect(HasEdge(graph, cycle[i - 1], cycle[i]), kStage, "a cycle off the graph");
    }
  }
  Expect(graph.Cycles.empty() || recursive, kStage, "cycles but no recursive root");
  // A bounded number of levels must exist exactly when there is at least one root and none of them
  // is recursive, so the test fails in both directions.
  Expect(ComputeWorstCase(graph).Levels.has_value() == (!recursive && !graph.Roots.empty()), kStage,
         "a bounded worst case with recursion or without a root, or the reverse");
}

// The project's units out of the same file: the [FILES] section and the paths it names,
// resolved beside the scratch file (where nothing else lives, so most are missing).
void CheckFilesSection(const std::string& file) {
  constexpr std::string_view kStage = "ReadFilesSection";
  FilesSection files;
  NoFailure(kStage, [&] { files = ReadFilesSection(file); });
  // Together with the next check this ties three facts: a section is usable, has no problem text
  // and has entries, or none of these.
  Expect(files.Usable == files.Problem.empty(), kStage, "usable and a problem disagree");
  Expect(files.Usable == !files.Files.empty(), kStage, "a usable section without entries");
  // Each missing part of a path lists its folder: a few entries are enough.
  if (files.Files.size() > 8) return;
  const std::string folder = FolderOf(file, false);
  for (const std::string& entry : files.Files) {
    ResolvedPath resolved;
    NoFailure("ResolveProjectPath", [&] { resolved = ResolveProjectPath(folder, entry); });
    Expect(!resolved.CaseDiffers || resolved.Exists, "ResolveProjectPath",
           "a letter case note for a missing " + Quoted(entry));
  }
  std::vector<ProjectUnit> units;
  // A fixed module list, so the result depends on the fuzzed section alone. "input" is the base
  // name of the scratch file, which lets the project's own unit meet a module.
  const std::vector<ModuleItem> modules = {{kGlobalModule}, {"input"}, {"__Lib_X"}, {"Other"}};
  NoFailure("FindProjectUnits", [&] { units = FindProjectUnits(file, files, modules); });
  // At least as many, not equally many: FindProjectUnits may add units that the section does not
  // list, but must not drop one that it does.
  Expect(units.size() >= files.Files.size(), "FindProjectUnits", "a listed file went missing");
  for (const ProjectUnit& unit : units) {
    Expect(!unit.ToAnalyse || !unit.Path.empty(), "FindProjectUnits",
           "a unit to analyse without a path: " + Quoted(unit.File));
    // An entry of kind Unit is either analysed or carries an error, so none is left out without a
    // word.
    Expect(unit.ToAnalyse || unit.Kind != UnitKind::Unit || !unit.Error.empty(), "FindProjectUnits",
           "a unit neither analysed nor failed: " + Quoted(unit.File));
  }
}

}  // namespace

// Analyses the fuzzed listing twice, with the indexed code and with the plain reference, and then
// runs the bundled program's source against the resulting tables.
int FuzzListing(const std::uint8_t* data, std::size_t size) {
  // Whatever the bytes, the text shown for them is UTF-8.
  Expect(IsValidUtf8(ToDisplayUtf8(AsText(data, size))), "ToDisplayUtf8", "no UTF-8");
  WorkModel model;
  model.ListingLines = StringList(SplitLines(AsText(data, size)));
  model.HideList = FuzzHideList();
  // Copied before either analysis runs, so both begin with the same lines and hide list and with
  // empty tables.
  WorkModel reference = model;
  const Outcome indexed = Allowing(
      "AnalyseListing", [&] { AnalyseListing(model.ListingLines, model.HideList, model.Listing); });
  const Outcome literal =
      Allowing("reference AnalyseListing", [&] { literal::AnalyseListing(reference); });
  Expect(indexed == literal, "AnalyseListing against the plain reference",
         Describe(indexed) + ", the reference " + Describe(literal));
  CompareListingTables(model, reference);
  if (indexed.failed) return 0;
  CheckListingTables(model);

  BuildNameIndexes(model.Listing);
  // The unit file has to be chosen after the analysis, as its name comes from the fuzzed routine
  // table. The call below then searches for the first global, compares with table scans and
  // analyses up to 8 routines.
  model.Unit.UnitFile = UnitFileFor(model);
  RunSource(model, ExampleProgram(), 0, true, 8);
  return 0;
}

// What every reading of the code part must hold, whatever the tables.
void CheckCompiledCode(const CompiledCode& code, const StringList& lines,
                       const ListingTables& tables) {
  constexpr std::string_view kStage = "ReadCompiledCode result";
  const ListIndex globals(tables.GlobalNames);
  // Label lines count from 1, so 0 lies before any of them and the first routine passes the order
  // check. The range check must come before lines[LabelLine - 1] is read.
  std::uint32_t previousLine = 0;
  for (const CompiledRoutine& routine : code.Routines) {
    const std::string shown = " in block " + Quoted(routine.Label);
    Expect(routine.LabelLine > previousLine && routine.LabelLine <= lines.Count(), kStage,
           "label lines out of order" + shown);
    previousLine = routine.LabelLine;
    Expect(TrimView(lines[routine.LabelLine - 1]) == routine.Label + ":", kStage,
           "LabelLine does not hold the label" + shown);
    // A block without a row in the routine table is allowed, but then it must not claim a module.
    if (routine.RoutineIndex) {
      Expect(*routine.RoutineIndex < tables.RoutineTable.size(), kStage,
             "a row beyond the table" + shown);
      Expect(tables.RoutineTable[*routine.RoutineIndex].Name == routine.Name, kStage,
             "Name is not the routine table's" + shown);
    } else {
      Expect(routine.Module.empty(), kStage, "a module without a row" + shown);
    }
    for (std::size_t i = 0; i < routine.Calls.size(); ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        Expect(!EqualsIgnoringCaseLatin1(routine.Calls[i], routine.Calls[k]), kStage,
               "call " + Quoted(routine.Calls[i]) + " twice" + shown);
      }
    }
    for (std::size_t i = 0; i < routine.Globals.size(); ++i) {
      Expect(globals.IndexOf(routine.Globals[i]) >= 0, kStage,
             Quoted(routine.Globals[i]) + " is no global of the tables" + shown);
      for (std::size_t k = 0; k < i; ++k) {
        Expect(!EqualsIgnoringCaseLatin1(routine.Globals[i], routine.Globals[k]), kStage,
               "global " + Quoted(routine.Globals[i]) + " twice" + shown);
      }
    }
    std::vector<bool> called(routine.Calls.size(), false);
    std::int64_t pushedBytes = 0;
    // A step is either a call, with an index into Calls and no movement, or a stack movement with
    // a negative Call and a Delta other than 0. Only positive movements are added up; releases are
    // left out of the sum.
    for (const StackStep& step : routine.Steps) {
      if (step.Call >= 0) {
        Expect(static_cast<std::size_t>(step.Call) < routine.Calls.size() && step.Delta == 0,
               kStage, "a call step beyond Calls" + shown);
        called[static_cast<std::size_t>(step.Call)] = true;
      } else {
        Expect(step.Delta != 0, kStage, "a step that moves nothing" + shown);
        if (step.Delta > 0) pushedBytes += step.Delta;
      }
    }
    // The reverse of the range check above: every entry in Calls must be named by at least one
    // step.
    Expect(std::find(called.begin(), called.end(), false) == called.end(), kStage,
           "a call without its step" + shown);
    // A pushed word counts two bytes, so a frame of 6 bytes and 2 pushed words need at least 6 + 2
    // * 2 = 10 bytes of positive steps. The 64-bit arithmetic keeps the product and sum from
    // wrapping.
    Expect(pushedBytes >= std::int64_t{routine.FrameBytes} + 2 * std::int64_t{routine.PushWords},
           kStage, "frame and pushes beyond the steps" + shown);
    Expect(routine.FirstLine.has_value() == routine.LastLine.has_value(), kStage,
           "a first source line without a last" + shown);
    // Several blocks may bear one name, so Find may return another block than this one; only the
    // name is compared, not the index.
    if (const std::optional<std::uint32_t> found = code.Find(routine.Name)) {
      Expect(EqualsIgnoringCaseLatin1(code.Routines[*found].Name, routine.Name), kStage,
             "Find gives another name" + shown);
    } else {
      Finding(kStage, "Find misses" + shown);
    }
  }
}

// Any bytes must parse without an exception; malformed entries are reported as warnings, whose
// number is capped while WarningCount goes on counting.
int FuzzDeviceTable(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DeviceTable table;
  NoFailure("ParseDeviceTable", [&] { table = ParseDeviceTable(bytes); });
  Expect(table.Warnings.size() <= kMaxDeviceTableWarnings + 1, "ParseDeviceTable",
         "more warnings than the cap and its count");
  // The minimum leaves out the one extra line allowed above the cap, which stands for no entry of
  // its own.
  Expect(table.WarningCount >= std::min(table.Warnings.size(), kMaxDeviceTableWarnings),
         "ParseDeviceTable", "fewer malformed entries counted than warned about");
  // Every section's name as a device, and a few names of the families, are looked up; each
  // variable kind is then decided for addresses across the 16-bit data space.
  std::vector<std::string> names = {"P16F877A",      "P18F45K22",       "P30F4013",
                                    "P33EP512MU810", "PIC32MX795F512L", ""};
  for (const IniSection& section : table.Document.Sections()) {
    // The limit includes the 6 fixed names, so at most 58 sections are taken. With 7 addresses
    // each, one input costs no more than 64 * 7 = 448 classifications.
    if (names.size() >= 64) break;
    names.emplace_back(section.name);
  }
  for (const std::string& name : names) {
    DeviceInfo device;
    // A name that the table lacks, the empty one included, must give some DeviceInfo and not an
    // exception, and ClassifyVariable must cope with it.
    NoFailure("LookUpDevice", [&] { device = LookUpDevice(table, name); });
    for (const std::uint32_t address : {0u, 0x20u, 0x7FFu, 0x800u, 0xF60u, 0x1000u, 0xFFFFu}) {
      VariableItem variable;
      variable.Name = "R1";
      variable.Address = address;
      NoFailure("ClassifyVariable", [&] { (void)ClassifyVariable(device, variable); });
    }
  }
  return 0;
}

// Reads the code part of one listing in several ways and expects the same blocks from one part,
// from three parts and without the recorded origins.
int FuzzCompiledCode(const std::uint8_t* data, std::size_t size) {
  WorkModel model;
  model.ListingLines = StringList(SplitLines(AsText(data, size)));
  model.HideList = FuzzHideList();
  // A failed analysis leaves the tables it had filled; the code part is read all the same.
  Allowing("AnalyseListing",
           [&] { AnalyseListing(model.ListingLines, model.HideList, model.Listing); });
  CompiledCode code;
  NoFailure("ReadCompiledCode",
            [&] { code = ReadCompiledCode(model.ListingLines, model.Listing); });
  CheckCompiledCode(code, model.ListingLines, model.Listing);
  // Read in parts cut at labels, the blocks are the same; and from tables that do not say where
  // the analysis read them (the reader finds the sections and resolves every line itself).
  NoFailure("ReadCompiledCode in parts", [&] {
    for (const unsigned parts : {1u, 3u}) {
      Expect(ReadCompiledCode(model.ListingLines, model.Listing, parts).Routines == code.Routines,
             "ReadCompiledCode", "read in " + std::to_string(parts) + " parts, other blocks");
    }
    // A copy, because clearing the origins in model.Listing would alter the tables that the other
    // readings use.
    ListingTables bare = model.Listing;
    bare.Origins = ListingOrigins{};
    Expect(ReadCompiledCode(model.ListingLines, bare, 2).Routines == code.Routines,
           "ReadCompiledCode", "without the analysis's origins, other blocks");
  });
  // No tables at all: every block named by its label.
  NoFailure("ReadCompiledCode, no tables", [&] {
    const CompiledCode bare = ReadCompiledCode(model.ListingLines, ListingTables{});
    // With empty tables every block must lack a row, a module and globals, which CheckCompiledCode
    // enforces through its table checks.
    CheckCompiledCode(bare, model.ListingLines, ListingTables{});
  });
  return 0;
}

int FuzzUnitSource(const std::uint8_t* data, std::size_t size) {
  // The first byte selects the unit and the global, so an empty input has nothing to select with
  // and the source starts at the second byte.
  if (size == 0) return 0;
  static constexpr std::array<const char*, 3> kUnits = {"C:\\Proj\\Blinker.mpas",
                                                        "C:\\Proj\\Motor.mpas", "Utils.MPAS"};
  WorkModel model = ExampleModel();
  // One byte makes two choices. Byte 200 gives 200 % 3 = 2, the third unit, and 200 / 3 = 66 as
  // the global choice, which RunSource wraps into the list.
  model.Unit.UnitFile = kUnits[data[0] % kUnits.size()];
  RunSource(model, AsText(data + 1, size - 1), data[0] / kUnits.size(), false, 1000);
  return 0;
}

int FuzzCommandLine(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = AsText(data, size);
  // Holds for paths from any line, so it runs on the raw text and again on the line rebuilt from
  // arguments.
  const auto check = [](const ProjectPaths& paths, std::string_view line) {
    constexpr std::string_view kStage = "DerivePaths";
    const std::string& project = paths.ProjectFile;
    const std::string shown = " from " + Quoted(line);
    Expect(!Contains(project, ","), kStage, "a comma in the project path" + shown);
    for (const std::string* item : {&paths.ProjectFile, &paths.UnitFile}) {
      // Tests for empty first, because front() and back() need at least one character.
      Expect(item->empty() || (item->front() != '"' && item->back() != '"'), kStage,
             "a path still quoted" + shown);
    }
    Expect(paths.CallerTableFile == project + "_callertable.txt", kStage,
           "caller table path" + shown);
    const std::string& listing = paths.ListingFile;
    // The size test protects the subtraction of 4. Without its ending the listing path must be a
    // prefix of the project path: C:\Proj\Blinker.lst leaves C:\Proj\Blinker.
    Expect(listing.size() >= 4 && listing.ends_with(".lst") &&
               StartsWith(project, std::string_view(listing).substr(0, listing.size() - 4)),
           kStage, "listing path " + Quoted(listing) + shown);
    NoFailure("UnitBaseNameOf", [&] { (void)UnitBaseNameOf(paths.UnitFile); });
  };
  ProjectPaths paths;
  NoFailure("DerivePaths", [&] { paths = DerivePaths(text); });
  check(paths, text);

  // The same bytes as the arguments a shell would hand over, cut at NUL bytes.
  std::vector<std::string> arguments(1);
  for (const char c : text) {
    // The list starts with one empty argument, so argv is never empty. Each NUL opens a new one:
    // "a", NUL, "b" gives two arguments, and a NUL at the end gives a last empty one.
    if (c == '\0') {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  std::vector<const char*> argv;
  // The pointers are taken only once the list is complete; adding an argument afterwards could
  // move the strings and leave them dangling.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::string line;
  NoFailure("CommandLineFromArgs",
            [&] { line = CommandLineFromArgs(static_cast<int>(argv.size()), argv.data()); });
  NoFailure("DerivePaths", [&] { paths = DerivePaths(line); });
  check(paths, line);
  return 0;
}

int FuzzIni(const std::uint8_t* data, std::size_t size) {
  const std::string& file = ScratchIniFile();
  {
    // The inner block closes the stream, and so writes out its buffer, before the readers below
    // open the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Finding("scratch file", "cannot write " + file);
  }
  std::string device;
  // The name read from the file is in turn the name of the section that holds the hide list, so
  // the fuzzed bytes steer both steps.
  NoFailure("ReadDeviceName", [&] { device = ReadDeviceName(file); });
  WorkModel model;
  NoFailure("LoadHideList", [&] { LoadHideList(model.HideList, file, device); });
  StringList entries;
  NoFailure("ReadSectionValues", [&] { TSimpleIniFile(file).ReadSectionValues(device, entries); });
  Expect(entries.Count() == model.HideList.Count(), "LoadHideList",
         "the hide list and the section differ in length");
  for (std::size_t i = 0; i < entries.Count(); ++i) {
    std::string_view entry = entries[i];
    const std::size_t equals = entry.find('=');
    Expect(equals != std::string::npos, "ReadSectionValues", "an entry without \"=\"");
    // Only the first equals sign separates key and value: "0=a=b" must give "a=b".
    Expect(model.HideList[i] == entry.substr(equals + 1), "LoadHideList",
           "entry " + Quoted(entry) + " gave " + Quoted(model.HideList[i]));
  }
  // The file reads as its bytes parse in memory.
  const IniDocument document =
      IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  // A missing section or key counts as an empty name on both sides, so the file reader must return
  // an empty string there.
  Expect(device == document.Find("DEVICE", "Name").value_or(std::string_view()), "ReadDeviceName",
         "the file gave " + Quoted(device) + ", its bytes another name");
  const std::vector<IniEntry> parsed = document.SectionEntries(device);
  Expect(parsed.size() == entries.Count(), "ReadSectionValues",
         "the file and its bytes give sections of different lengths");
  for (std::size_t i = 0; i < parsed.size() && i < entries.Count(); ++i) {
    Expect(entries[i] == std::string(parsed[i].key) + "=" + std::string(parsed[i].value),
           "ReadSectionValues", "entry " + Quoted(entries[i]) + " differs from the parsed bytes");
  }
  // A missing section reads as empty, whatever the list held before.
  StringList missing(std::vector<std::string>{"stale"});
  NoFailure("ReadSectionValues",
            [&] { TSimpleIniFile(file).ReadSectionValues("no ] such section", missing); });
  Expect(missing.Empty(), "ReadSectionValues", "a missing section left entries behind");
  // Reads the same scratch file once more as a project file, so nothing may rewrite it before this
  // point.
  CheckFilesSection(file);
  return 0;
}

int FuzzCallerTable(const std::uint8_t* data, std::size_t size) {
  // As the reload loads it: the loader's line rules, then the graph.
  const StringList lines(SplitLines(AsText(data, size)));
  CallGraph graph;
  // The routine table is the bundled example's, so a fuzzed name can match a known routine or stay
  // unknown. A table that cannot be used must be reported in graph.Error and not thrown.
  NoFailure("BuildCallGraph",
            [&] { graph = BuildCallGraph(lines, ExampleModel().Listing.RoutineTable); });
  if (graph.Error) {
    Expect(graph.Routines.empty() && graph.Roots.empty() && graph.Cycles.empty(), "BuildCallGraph",
           "a rejected table with a half-built graph");
    return 0;
  }
  Expect(graph.Warnings.size() <= kMaxCallTableWarnings + 1, "BuildCallGraph",
         "more warnings than the cap");
  // Runs before CheckRoots because it tests the callee indexes with at(); the chain calculation
  // there uses them unchecked.
  CheckEdges(graph);
  CheckRoots(graph, lines);
  return 0;
}

int FuzzReportJson(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view kStage = "SnapshotFromJson";
  const std::string_view text = AsText(data, size);
  BuildSnapshot build;
  bool refused = false;
  // Written out instead of using NoFailure, since a VantrelError is a proper refusal here provided
  // its message begins with the file's name. Its handler must come before the general one.
  try {
    build = SnapshotFromJson(text, "fuzz.json");
  } catch (const VantrelError& e) {
    // The refusal names the file and says what is wrong.
    refused = true;
    Expect(std::string_view(e.what()).starts_with("fuzz.json: not a report written with "), kStage,
           "a refusal without the file: " + Quoted(e.what()));
  } catch (const std::exception& e) {
    Finding(kStage, std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  }
  if (refused) return 0;
  Expect(build.fromJson && build.file == "fuzz.json", kStage, "the snapshot lost its source");
  // A report gives a number of stack levels or says that the depth is unbounded; it may give
  // neither, but not both.
  Expect(!(build.stackLevels && build.stackUnbounded), kStage, "a depth that is also unbounded");
  return 0;
}

int FuzzDiffInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view kStage = "DecodedInput";
  std::string text;
  try {
    text = DecodedInput(std::string(AsText(data, size)), "fuzz.json");
  } catch (const VantrelError& e) {
    // The only refusal accepted at this stage, and only when the input's length really is odd.
    Expect(size % 2 == 1 &&
               std::string_view(e.what()) == "fuzz.json: UTF-16 text of an odd number of bytes",
           kStage, std::string("a refusal of other text: ") + e.what());
    return 0;
  }
  // Decoded text is never longer than UTF-16 makes it: at most 3 bytes for each 2.
  Expect(text.size() <= size * 3 / 2 + 3, kStage, "the decoded text grew beyond its input");
  // The depth scan and the parser agree: what the scan lets through parses without running into
  // the depth, and an input the scan refuses is deeper than any report.
  constexpr int kLimit = 32;
  const int depth = JsonNestingDepth(text, kLimit);
  BuildSnapshot build;
  try {
    build = SnapshotFromJson(text, "fuzz.json");
    // Reached only if the parser accepted the text. Expect aborts and does not throw, so a failure
    // here cannot be caught by the handlers below.
    Expect(depth <= kLimit, "SnapshotFromJson", "a report deeper than the limit was read");
  } catch (const VantrelError& e) {
    const std::string_view what = e.what();
    Expect(what.starts_with("fuzz.json: not a report written with "), "SnapshotFromJson",
           "a refusal without the file: " + Quoted(e.what()));
    // Other refusals are fine at any depth; only a message that blames the nesting must be borne
    // out by the scan.
    Expect(depth > kLimit || !what.ends_with("nested too deeply"), "SnapshotFromJson",
           "refused as too deep at depth " + std::to_string(depth));
  } catch (const std::exception& e) {
    Finding("SnapshotFromJson", std::string("unexpected ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}

std::span<const Target> Targets() {
  // The lengths keep an input's runs fast enough for many executions a second while leaving
  // room for a whole small listing or unit.
  static constexpr std::array<Target, 9> kTargets = {{
      {"listing", FuzzListing, 8192},
      {"unit_source", FuzzUnitSource, 8192},
      {"command_line", FuzzCommandLine, 1024},
      {"ini", FuzzIni, 4096},
      {"caller_table", FuzzCallerTable, 8192},
      {"report_json", FuzzReportJson, 16384},
      {"diff_input", FuzzDiffInput, 32768},
      {"compiled_code", FuzzCompiledCode, 8192},
      {"device_table", FuzzDeviceTable, 4096},
  }};
  // The array is static, so the span and the Target pointers that FindTarget takes from it stay
  // valid until the process ends.
  return kTargets;
}

// Matches the name exactly, letter case included. An unknown name gives null, which the caller has
// to test before it uses run.
const Target* FindTarget(std::string_view name) {
  for (const Target& target : Targets()) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

// Has to be called before the target runs, because a finding aborts at once and prints whatever
// name is stored at that moment.
void SetCurrentInput(std::string name) { CurrentInput() = std::move(name); }

}  // namespace vantrel::fuzz
