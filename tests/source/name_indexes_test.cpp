// The indexed name lookups against the plain scans, on generated units whose names differ in
// case, carry blanks, repeat and change after the indexes were built.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source/routine_analysis.h"
#include "source_test_support.h"
#include "testing/linear_name_lookup.h"

namespace vantrel {
namespace {

using testing::WorkModel;

using testing::LinearNameLookup;
using testing::ListsOf;
using testing::SixLists;

// Compares the default name lookups with LinearNameLookup on units made from random names.
// GeneratedUnit draws names for source, routines, globals and variables from the same small pools,
// so they collide often, and a fixed seed drives its choices. ExpectIndexedEqualsLinear then
// analyses each routine of the unit both ways and compares the lists. The tests do this with
// indexes freshly built, never built, and out of date because a table changed, and one checks that
// a copied model keeps its own view.
class GeneratedUnit {
 public:
  explicit GeneratedUnit(unsigned seed) : random_(seed) {
    for (int k = 0; k < 40; ++k) pool_.push_back("n" + std::to_string(k));
    // The bytes \xE9 lie outside ASCII, and Variant leaves them as they are. The letter after the
    // first escape must not be a hex digit, or it would become part of the escape.
    for (const char* name : {"Alpha", "beta_2", "\xE9t\xE9", "Main", "x", "Speed"}) {
      pool_.push_back(name);
    }
    for (int k = 0; k < 25; ++k) routines_.push_back("R" + std::to_string(k));
  }

  // Fills the source first and the tables after it, then lets PrepareUnit work on the finished
  // lines; a line added later would not be covered by that call.
  WorkModel Build() {
    WorkModel model;
    model.Unit.UnitFile = "C:\\Proj\\U.mpas";
    std::vector<std::string> source = {"unit U;", "interface", "implementation"};
    for (const std::string& routine : routines_) AppendRoutine(routine, source);
    source.push_back("end.");
    model.Unit.SourceLines = StringList(source);

    for (const std::string& routine : routines_) {
      model.Listing.RoutineTable.push_back({Variant(routine), Pick({"U", "u"})});
    }
    // These rows come after the 25 real routines and add repeated names, other modules and an
    // empty module. The 120 globals below are drawn from 71 base names, so repeats are certain
    // there as well.
    for (int k = 0; k < 80; ++k) {
      model.Listing.RoutineTable.push_back({Variant(Any()), Pick({"U", "Other", ""})});
    }
    for (int k = 0; k < 120; ++k) model.Listing.GlobalNames.Add(Variant(Any()));
    for (int k = 0; k < 300; ++k) {
      std::string name = Variant(Any());
      // The suffix goes on after Variant, so a name may carry a tab in front of " (FARG)". About
      // one row in five below has no routine at all.
      if (random_() % 3 == 0) name += " (FARG)";
      const std::string routine = random_() % 5 == 0 ? "" : Variant(Pick(routines_));
      model.Listing.VariableTable.push_back({name, 1, 0, Pick({"U", "u", "U ", "Other"}), routine});
    }
    testing::PrepareUnit(model);
    return model;
  }

  // Gives a routine's name one time in four, so a local, a global and a routine can share a name.
  // Each call advances the generator, so calls added before Build change the unit a seed yields.
  std::string Any() { return random_() % 4 == 0 ? Pick(routines_) : Pick(pool_); }

 private:
  std::string Pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }

  // The same name as another lookup may write it: letters in either case, blanks around.
  std::string Variant(std::string name) {
    for (char& c : name) {
      // Only a to z change, by 32 to their capitals; nothing is lowered. "beta_2" may become "
      // bETa_2" with a tab after it.
      if (random_() % 3 == 0) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    if (random_() % 8 == 0) name = " " + name;
    if (random_() % 8 == 0) name += "\t";
    return name;
  }

  void AppendRoutine(const std::string& routine, std::vector<std::string>& source) {
    source.push_back("procedure " + routine + "(p: byte);");
    // One routine in four or so has no var section; the others declare three names, possibly the
    // same one twice.
    if (random_() % 4 != 0) {
      source.push_back("var");
      source.push_back("  " + Any() + ", " + Any() + ": byte;");
      source.push_back("  " + Any() + ": word;");
    }
    source.push_back("begin");
    const int lines = static_cast<int>(2 + random_() % 6);
    for (int k = 0; k < lines; ++k) {
      switch (random_() % 5) {
        case 0:
          // The inner "begin" has its own "end;" on the next line, so the routine's last "end;" is
          // not its first.
          source.push_back("  if " + Any() + " > 0 then begin " + Any() + "(" + Any() + ");");
          source.push_back("  end;");
          break;
        case 1:
          // Puts a name inside a comment; the default case below puts one inside a string literal.
          source.push_back("  " + Any() + " := " + Any() + " + 1; { " + Any() + " }");
          break;
        default:
          source.push_back("  " + Any() + " := " + Any() + "(" + Any() + ", '" + Any() + "');");
          break;
      }
    }
    source.push_back("end;");
  }

  std::mt19937 random_;
  std::vector<std::string> pool_;
  std::vector<std::string> routines_;
};

// Returns how many entries the six lists held in all, so a test can see that the generated
// units reach every kind of entry.
SixLists ExpectIndexedEqualsLinear(WorkModel& model, const std::string& context) {
  // Collects the entries themselves, repeats included, over all routines; callers look only at the
  // sizes.
  SixLists seen;
  const auto gather = [](std::vector<std::string>& into, const std::vector<std::string>& from) {
    into.insert(into.end(), from.begin(), from.end());
  };
  for (std::size_t k = 0; k < model.Unit.UnitRoutines.Count(); ++k) {
    const std::uint32_t start = model.Unit.UnitRoutineStarts[k];
    const std::string routine(model.Unit.UnitRoutines[k]);
    AnalyseRoutine(model.Listing, model.Unit, start, routine, model.Results,
                   LinearNameLookup(model.Listing));
    // Taken before the second analysis, which writes to the same model.Results.
    const SixLists linear = ListsOf(model);
    AnalyseRoutine(model.Listing, model.Unit, start, routine, model.Results);
    EXPECT_EQ(ListsOf(model), linear) << context << ", routine " << routine;
    gather(seen.parameters, linear.parameters);
    gather(seen.locals, linear.locals);
    gather(seen.eliminated, linear.eliminated);
    gather(seen.used, linear.used);
    gather(seen.globals, linear.globals);
    gather(seen.called, linear.called);
  }
  return seen;
}

TEST(NameIndexesTest, IndexedAnalysisEqualsLinearOnGeneratedUnits) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    GeneratedUnit generator(seed);
    WorkModel model = generator.Build();
    BuildNameIndexes(model.Listing);
    const SixLists seen = ExpectIndexedEqualsLinear(model, "seed " + std::to_string(seed));
    for (const auto* list : {&seen.parameters, &seen.locals, &seen.eliminated, &seen.used,
                             &seen.globals, &seen.called}) {
      // Two empty lists would compare equal, so each kind must hold at least six entries for the
      // comparison to mean anything.
      EXPECT_GT(list->size(), 5u) << "seed " << seed << " reaches too few entries";
    }

    for (int k = 0; k < 10; ++k) {
      // The name need not be a global of the model, so names that are not listed are compared too.
      const std::string global = generator.Any();
      StringList linear;
      FindRoutinesUsingGlobal(model.Listing, model.Unit, global, linear, model.Results, {},
                              LinearNameLookup(model.Listing));
      StringList indexed;
      FindRoutinesUsingGlobal(model.Listing, model.Unit, global, indexed, model.Results);
      ASSERT_EQ(indexed.Lines(), linear.Lines()) << "seed " << seed << ", global " << global;
    }
  }
}

// The changes add up on one model and the indexes are not rebuilt between them, so each step
// starts from the tables the last one left. Emptying the tables must therefore stay last. The
// source is untouched, so the same routines are analysed each time.
TEST(NameIndexesTest, IndexesFollowTablesChangedAfterTheyWereBuilt) {
  GeneratedUnit generator(99);
  WorkModel model = generator.Build();
  ExpectIndexedEqualsLinear(model, "never built");

  BuildNameIndexes(model.Listing);
  const std::vector<std::pair<const char*, void (*)(WorkModel&)>> changes = {
      {"global renamed", [](WorkModel& m) { m.Listing.GlobalNames.Put(0, "n1"); }},
      {"global removed", [](WorkModel& m) { m.Listing.GlobalNames.Delete(1); }},
      {"routine renamed", [](WorkModel& m) { m.Listing.RoutineTable[30].Name = "n2"; }},
      {"routine added",
       [](WorkModel& m) {
         m.Listing.RoutineTable.push_back({"n3", "X"});
       }},
      {"variable moved", [](WorkModel& m) { m.Listing.VariableTable[4].Routine = "R3"; }},
      {"variable of no routine",
       [](WorkModel& m) {
         for (VariableItem& variable : m.Listing.VariableTable) variable.Routine.clear();
       }},
      {"tables emptied", [](WorkModel& m) {
         m.Listing.RoutineTable.clear();
         m.Listing.GlobalNames.Clear();
         m.Listing.VariableTable.clear();
       }}};
  for (const auto& [what, change] : changes) {
    change(model);
    ExpectIndexedEqualsLinear(model, what);
  }
}

// Equal lookups show that copying did not build a second index. After the change the copy must
// find "h", even written as " H ", while the model it came from still knows only "g".
TEST(NameIndexesTest, CopyOfTheModelSharesIndexesUntilItsTablesChange) {
  WorkModel model;
  model.Listing.GlobalNames = testing::ListOf({"g"});
  BuildNameIndexes(model.Listing);
  WorkModel copy = model;
  EXPECT_EQ(CurrentNameLookup(copy.Listing), CurrentNameLookup(model.Listing));
  copy.Listing.GlobalNames.Put(0, "h");
  EXPECT_TRUE(CurrentNameLookup(copy.Listing)->IsGlobal(" H "));
  EXPECT_FALSE(CurrentNameLookup(model.Listing)->IsGlobal("h"));
  EXPECT_TRUE(CurrentNameLookup(model.Listing)->IsGlobal("G"));
}

}  // namespace
}  // namespace vantrel
