/*
 * Builds a synthetic unit, the listing that belongs to it and the tables an analysis of that
 * listing would give, all from one seed. GenerateUnit names the routines and has UnitWriter write
 * the source, which also records the line each heading lands on. Those lines then go into the
 * listing's source markers, so the source has to be written before the routine table. One Random
 * runs through both steps, so an added, dropped or moved draw changes everything drawn after it.
 * LoadGeneratedUnit copies the result into a model and runs the indexing and locating steps on it.
 */
#include "testing/unit_generator.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/tuv_strings.h"

namespace vantrel::testing {

namespace {

// SplitMix64: a seed gives the same unit on every platform.
class Random {
 public:
  // The added constant keeps seed 0 from starting at state 0; neighbouring seeds start far apart
  // through the multiplication.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  // Gives a value from 0 to bound - 1. A bound of 0 gives 0 instead of dividing by zero, and still
  // uses up one draw, so the sequence stays in step.
  std::uint32_t Below(std::uint32_t bound) {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return bound == 0 ? 0 : static_cast<std::uint32_t>(z % bound);
  }
  bool Percent(std::uint32_t percent) { return Below(100) < percent; }

 private:
  std::uint64_t state_;
};

// width is a minimum, padded with zeros: ("Proc", 12, 4) gives "Proc0012", while 65536 keeps all
// five digits. Prefix and number together must fit in 31 characters, or snprintf cuts them.
std::string Numbered(const char* prefix, std::uint32_t number, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*u", prefix, width, number);
  return text;
}

// Even numbers are procedures and odd ones functions. GenerateUnit sets isFunction by the same
// parity, so the two must change together.
std::string UnitRoutineName(const UnitOptions& options, std::uint32_t k) {
  return options.routinePrefix + Numbered(k % 2 == 0 ? "Proc" : "Func", k, 4);
}
std::string OtherRoutineName(std::uint32_t k) { return Numbered("Ext", k, 5); }
// Spreads the numbers over sixteen modules, "Lib00" to "Lib15"; 17 gives "Lib01" again.
std::string OtherModuleName(std::uint32_t k) { return Numbered("Lib", k % 16, 2); }
std::string GlobalName(std::uint32_t k) { return Numbered("g", k, 5); }

// Takes a braced list rather than a chain of "+", because the order in which operands of "+" are
// evaluated is not fixed, and the pieces draw random numbers.
std::string Cat(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

struct Routine {
  std::string name;
  bool isFunction = false;
  std::uint32_t headingLine = 0;  // 1-based, as a source marker gives it
};

class UnitWriter {
 public:
  // Keeps references to options and random, so both must outlive the writer; draws made here
  // advance the caller's generator.
  UnitWriter(const UnitOptions& options, Random& random, std::uint32_t otherRoutines)
      : options_(options), random_(random), otherRoutines_(otherRoutines) {}

  // Fills in headingLine of each routine and sets sharedGlobal, besides returning the lines. The
  // name "g00007" is among the unit's global names only when options.globals is at least 8.
  std::vector<std::string> Write(std::vector<Routine>& routines, std::string& sharedGlobal) {
    sharedGlobal_ = GlobalName(7);
    sharedGlobal = sharedGlobal_;
    lines_ = {"unit " + options_.unitName + ";", "", "interface", ""};
    for (const Routine& routine : routines) lines_.push_back(Heading(routine) + ";");
    lines_.insert(lines_.end(), {"", "implementation", ""});
    // The 2 stands for the blank line and "end." added last. With the defaults, 2007 lines are
    // there already, so fixed is 2009 and each routine gets (50000 - 2009) / 2000 = 23 lines. When
    // the fixed lines alone use up the total, the subtraction would wrap, so each routine gets 8
    // instead.
    const std::size_t fixed = lines_.size() + 2;
    const std::uint32_t perRoutine = static_cast<std::uint32_t>(
        options_.lines > fixed ? (options_.lines - fixed) / std::max(1u, options_.routines) : 8);
    for (Routine& routine : routines) WriteRoutine(routine, perRoutine);
    lines_.insert(lines_.end(), {"", "end."});
    // lines_ is a member, which a plain return would copy; the move leaves the writer without its
    // lines.
    return std::move(lines_);
  }

 private:
  static std::string Heading(const Routine& routine) {
    return routine.isFunction ? "function " + routine.name + "(p0: byte; var p1: word): byte"
                              : "procedure " + routine.name + "(p0: byte; var p1: word)";
  }

  std::string AnyGlobal() {
    // One use in two hundred: about one routine in ten uses the shared global.
    return random_.Below(200) == 0 ? sharedGlobal_ : GlobalName(random_.Below(options_.globals));
  }
  std::string AnyCall() {
    // The percentage is drawn first, so a draw is used even when there are no other routines to
    // choose from.
    if (random_.Percent(50) || otherRoutines_ == 0) {
      return UnitRoutineName(options_, random_.Below(options_.routines));
    }
    return OtherRoutineName(random_.Below(otherRoutines_));
  }
  std::string AnyLocal() {
    // "tmp" is among them although GenerateUnit gives it no variable row, so bodies also use a
    // local that the listing lacks. The bound below must match the number of names.
    static constexpr const char* kLocals[] = {"l0", "l1", "l2", "p0", "p1", "tmp"};
    return kLocals[random_.Below(6)];
  }
  // A name that is none of the routine's own, no routine and no global: a record field, a
  // constant of another unit.
  std::string AnyOther() { return Numbered("field", random_.Below(500), 3); }

  // The pieces of a line are drawn in their order (a braced list is evaluated left to right),
  // so a seed gives the same unit whatever the compiler.
  std::string BodyLine() {
    // Several shapes put names where they are not code: a call inside braces, a global in a line
    // comment or in "(* *)", and the word "end" inside a quoted literal.
    switch (random_.Below(8)) {
      case 0:
        return Cat({AnyLocal(), " := ", AnyGlobal(), " + ", AnyLocal(), ";"});
      case 1:
        return Cat({AnyCall(), "(", AnyLocal(), ", ", AnyGlobal(), ");"});
      case 2:
        return Cat({AnyGlobal(), " := ", AnyOther(), " and $FF; { ", AnyCall(), " }"});
      case 3:
        return Cat({"s := 'end of ", AnyOther(), "' + ", AnyLocal(), ";"});
      case 4:
        return Cat({"// ", AnyGlobal(), " was ", AnyLocal()});
      case 5:
        return Cat({AnyLocal(), ".", AnyOther(), " := ", std::to_string(random_.Below(1000)),
                    " ;  (* ", AnyGlobal(), " *)"});
      case 6:
        return Cat({"while ", AnyLocal(), " < ", AnyGlobal(), " do Inc(", AnyLocal(), ");"});
      default:
        return Cat({"if ", AnyLocal(), " > 0 then ", AnyLocal(), " := ", AnyCall(), "(",
                    AnyGlobal(), ");"});
    }
  }

  void WriteRoutine(Routine& routine, std::uint32_t lineCount) {
    // Taken before the heading is pushed, so the count of lines so far plus one is the heading's
    // own 1-based line.
    routine.headingLine = static_cast<std::uint32_t>(lines_.size()) + 1;
    lines_.push_back(Heading(routine) + ";");
    lines_.push_back("var l0, l1: byte;");
    lines_.push_back("    l2: word;  // the compiler drops tmp");
    lines_.push_back("    tmp: byte;");
    lines_.push_back("begin");
    // Heading, var section, begin, end and a blank line around the body.
    const std::uint32_t body = lineCount > 7 ? lineCount - 7 : 1;
    std::uint32_t depth = 0;
    for (std::uint32_t k = 0; k < body; ++k) {
      const std::string indent(2 * (depth + 1), ' ');
      // Opens a block only while at least five lines of the body remain, counting this one, and
      // never deeper than three levels. With a body of 16 the last chance is k = 11.
      if (depth < 3 && k + 4 < body && random_.Percent(12)) {
        lines_.push_back(Cat({indent, "if ", AnyLocal(), " = ", AnyGlobal(), " then"}));
        lines_.push_back(indent + "begin");
        ++depth;
        // The block's opening took two lines, "if" and "begin", so the second is counted here.
        ++k;
      } else if (depth > 0 && random_.Percent(15)) {
        lines_.push_back(std::string(2 * depth, ' ') + "end;");
        --depth;
      } else {
        lines_.push_back(indent + BodyLine());
      }
    }
    // Closes the blocks still open when the body's lines ran out. These lines, like the result
    // line of a function, come on top of lineCount, so the source length is approximate.
    for (; depth > 0; --depth) lines_.push_back(std::string(2 * depth, ' ') + "end;");
    if (routine.isFunction) lines_.push_back("  result := l0;");
    lines_.push_back("end;");
    lines_.push_back("");
  }

  const UnitOptions& options_;
  Random& random_;
  std::uint32_t otherRoutines_;
  std::string sharedGlobal_;
  std::vector<std::string> lines_;
};

// A variable as the listing names it, and as the listing analysis leaves it.
struct ListedVariable {
  // The name printed in the listing, such as "FARG_Proc0000_p0", whose sortName is "Proc0000_p0
  // (FARG)".
  std::string listingName;
  std::string sortName;  // the name after the "FARG_" rewrite, which the table is sorted by
  VariableItem item;
};

// Four digits are a minimum; larger addresses simply take more.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

GeneratedUnit GenerateUnit(const UnitOptions& options) {
  const std::string& unitName = options.unitName;
  Random random(options.seed);
  GeneratedUnit unit;
  unit.unitFile = "C:\\Bench\\" + unitName + ".mpas";

  std::vector<Routine> routines(options.routines);
  for (std::uint32_t k = 0; k < options.routines; ++k) {
    routines[k].name = UnitRoutineName(options, k);
    routines[k].isFunction = k % 2 == 1;
  }
  // Stays at 0 when the table is smaller than the unit, where the unsigned subtraction would wrap.
  const std::uint32_t otherRoutines =
      options.tableRoutines > options.routines ? options.tableRoutines - options.routines : 0;
  unit.sourceLines = UnitWriter(options, random, otherRoutines).Write(routines, unit.sharedGlobal);

  // Routine table: the unit's routines spread among the others, in listing order.
  const std::uint32_t spread =
      options.routines == 0 ? 1 : std::max(1u, options.tableRoutines / options.routines);
  std::uint32_t nextUnit = 0;
  std::uint32_t nextOther = 0;
  // Entry k belongs to routineTable[k]; the listing pairs them by index, so both are pushed
  // together.
  std::vector<std::pair<std::string, std::uint32_t>> markers;  // module, line
  for (std::uint32_t k = 0; k < options.tableRoutines; ++k) {
    // With the defaults spread is 65536 / 2000 = 32, so rows 0, 32, 64 and so on hold the unit's
    // routines. Once the others run out, the unit's routines fill the remaining rows. A table
    // smaller than the unit leaves its last routines without a row.
    if (nextUnit < options.routines && (k % spread == 0 || nextOther >= otherRoutines)) {
      unit.routineTable.push_back({routines[nextUnit].name, unitName});
      markers.emplace_back(unitName, routines[nextUnit].headingLine);
      ++nextUnit;
    } else {
      const std::uint32_t other = nextOther++;
      unit.routineTable.push_back({OtherRoutineName(other), OtherModuleName(other)});
      markers.emplace_back(OtherModuleName(other), 1 + random.Below(5000));
    }
  }

  // Variables: each routine's two parameters and the three locals the compiler kept ("tmp"
  // it dropped), then globals, as many as there is room for.
  std::vector<ListedVariable> variables;
  // A routine gets all five of its rows or none, so the table never ends in the middle of a
  // routine.
  for (std::uint32_t k = 0; k < options.routines && variables.size() + 5 <= options.variables;
       ++k) {
    const std::string& name = routines[k].name;
    for (const char* parameter : {"p0", "p1"}) {
      variables.push_back({"FARG_" + name + "_" + parameter,
                           name + "_" + parameter + " (FARG)",
                           {std::string(parameter) + " (FARG)", 1, 0, unitName, name}});
    }
    for (const char* local : {"l0", "l1", "l2"}) {
      const std::string listed = unitName + "_" + name + "_" + local;
      variables.push_back({listed, listed, {local, 1, 0, unitName, name}});
    }
  }
  std::uint32_t nextGlobal = 0;
  while (variables.size() < options.variables && nextGlobal < options.globals) {
    const std::string name = GlobalName(nextGlobal);
    // Every fourth global is the unit's own; the rest go to the module their number gives, so
    // g00005 is in Lib05.
    const std::string module = nextGlobal % 4 == 0 ? unitName : OtherModuleName(nextGlobal);
    variables.push_back({module + "_" + name, module + "_" + name, {name, 1, 0, module, ""}});
    ++nextGlobal;
  }
  // The listing analysis sorts by the rewritten names, byte by byte; they are all distinct.
  std::sort(variables.begin(), variables.end(),
            [](const ListedVariable& a, const ListedVariable& b) {
              return CompareBytes(a.sortName, b.sortName) < 0;
            });
  // Sizes and addresses are set only after the sort, so that addresses rise with the rows. Row 5
  // gets size 2 at 0x114; the step of 4 leaves room for the largest size.
  for (std::uint32_t k = 0; k < variables.size(); ++k) {
    variables[k].item.Size = 1 + k % 4;
    variables[k].item.Address = 0x100 + 4 * k;
    unit.variableTable.push_back(variables[k].item);
    // An empty Routine marks a global. These names come in table order, and those without a row
    // follow in number order.
    if (variables[k].item.Routine.empty()) unit.globalNames.push_back(variables[k].item.Name);
  }
  // Goes on from where the table ran out of room: with the defaults 10000 rows are parameters and
  // locals, so the last 10000 globals have a name here but no row.
  for (; nextGlobal < options.globals; ++nextGlobal) {
    unit.globalNames.push_back(GlobalName(nextGlobal));
  }

  // The listing: for each routine its label and source marker, then the two sections.
  std::vector<std::string>& listing = unit.listingLines;
  listing.push_back("; Generated listing of " + unitName);
  for (std::size_t k = 0; k < unit.routineTable.size(); ++k) {
    const ProcedureItem& routine = unit.routineTable[k];
    listing.push_back(routine.Module + "_" + routine.Name + ":");
    // Gives a line such as ";Bench.mpas,2008 :: begin", the marker of the first routine under the
    // defaults.
    listing.push_back(";" + markers[k].first + ".mpas," + std::to_string(markers[k].second) +
                      " :: begin");
    listing.push_back("\tRETURN");
  }
  listing.push_back("//** Routines locations **");
  listing.push_back("//ADDRESS    SIZE    PROCEDURE");
  listing.push_back("//----------------------------------------------");
  for (std::size_t k = 0; k < unit.routineTable.size(); ++k) {
    const ProcedureItem& routine = unit.routineTable[k];
    // Addresses step by 16, the size printed for each routine, so the routines lie end to end from
    // 0x1000.
    listing.push_back(Hex(static_cast<std::uint32_t>(0x1000 + 16 * k)) + "     [16]    " +
                      routine.Module + "_" + routine.Name);
  }
  listing.push_back("//** Variables locations **");
  listing.push_back("//ADDRESS    SIZE    VARIABLE");
  listing.push_back("//----------------------------------------------");
  for (const ListedVariable& variable : variables) {
    listing.push_back(Hex(variable.item.Address) + "     [" + std::to_string(variable.item.Size) +
                      "]    " + variable.listingName);
  }
  return unit;
}

// The order matters: the name indexes are built once the tables are in place, the line states are
// computed on the trimmed source, and the routines are located last, from the listing and the
// prepared unit together.
void LoadGeneratedUnit(const GeneratedUnit& unit, AnalysisModel& model) {
  model.Unit.UnitFile = unit.unitFile;
  model.ListingLines = StringList(unit.listingLines);
  model.Listing.RoutineTable = unit.routineTable;
  model.Listing.VariableTable = unit.variableTable;
  model.Listing.GlobalNames = StringList(unit.globalNames);
  BuildNameIndexes(model.Listing);
  model.Unit.SourceLines = StringList(unit.sourceLines);
  TrimLines(model.Unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
  ComputeLineStates(model.Unit);
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
}

}  // namespace vantrel::testing
