// The comparison of two builds as values: what was added, removed and resized, the totals and
// the stack, the eliminated locals, the figures that grew, and whether the builds are of one
// project. How each format draws it is in report_diff_test.cpp.

#include "diff/build_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diff/build_snapshot.h"

namespace vantrel {
namespace {

// Sets the file name alone, so each test states just the figures it compares.
BuildSnapshot Build(const std::string& file) {
  BuildSnapshot b;
  b.file = file;
  return b;
}

// Entries are compared by position, so the order of the list is part of what is checked. A size
// that one side lacks is an empty optional, which equals only another empty one.
void ExpectChanges(const SizeChanges& list, const std::vector<SizeChange>& expected,
                   std::uint64_t largest) {
  // A wrong count ends this helper before the loop could index past the list; the calling test
  // goes on with its next check.
  ASSERT_EQ(list.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].owner + ": " + expected[i].name);
    EXPECT_EQ(list.entries[i].owner, expected[i].owner);
    EXPECT_EQ(list.entries[i].name, expected[i].name);
    EXPECT_EQ(list.entries[i].oldSize, expected[i].oldSize);
    EXPECT_EQ(list.entries[i].newSize, expected[i].newSize);
    EXPECT_EQ(list.entries[i].change, expected[i].change);
  }
  // The biggest size on either side of the list's entries, not the biggest change: 16 for an entry
  // that went from 16 to 12, and 0 where the entries have no sizes.
  EXPECT_EQ(list.largest, largest);
}

TEST(BuildDiff, RoutinesVariablesAndTotalsChangeByName) {
  BuildSnapshot o = Build("old.lst");
  // One routine for each outcome: Keep is equal in both builds and must appear in no list, Grow
  // gets another size, and Gone is missing from the new build.
  o.routines = {{"Keep", {"Main", 10}}, {"Grow", {"Motor", 16}}, {"Gone", {"Motor", 40}}};
  o.AddVariable("Utils", "Tick", 2);
  // A variable's owner may be a module or a routine; the pair of owner and name is what the two
  // builds are matched by.
  o.AddVariable("SetSpeed", "scaled", 2);
  o.AddVariable("Main", "same", 1);
  o.ramBytes = 30;
  o.ramDistinctBytes = 28;
  o.romBytes = 120;
  BuildSnapshot n = Build("new.json");
  // Differs from the old build on purpose, so that mixed-up sides would show in the flags as well
  // as in the file names.
  n.fromJson = true;
  n.routines = {{"Keep", {"Main", 10}}, {"Grow", {"Motor", 12}}, {"Brake", {"Motor", 8}}};
  n.AddVariable("Utils", "Tick", 4);
  n.AddVariable("Main", "same", 1);
  n.AddVariable("Brake", "level", 3);
  n.ramBytes = 30;
  n.ramDistinctBytes = 26;
  n.romBytes = 124;

  // The empty last argument asks for no growth check; the lists and totals are filled all the
  // same.
  const BuildDiff d = CompareBuilds(o, n, {});
  EXPECT_EQ(d.oldBuild.file, "old.lst");
  EXPECT_FALSE(d.oldBuild.fromJson);
  EXPECT_EQ(d.newBuild.file, "new.json");
  EXPECT_TRUE(d.newBuild.fromJson);
  // With no old size there is nothing to subtract, so the change is empty too and not 8.
  ExpectChanges(d.routinesAdded, {{"Motor", "Brake", std::nullopt, 8, std::nullopt}}, 8);
  ExpectChanges(d.routinesRemoved, {{"Motor", "Gone", 40, std::nullopt, std::nullopt}}, 40);
  // A shrink is a change too, of a negative amount.
  ExpectChanges(d.routinesChanged, {{"Motor", "Grow", 16, 12, -4}}, 16);
  ExpectChanges(d.variablesAdded, {{"Brake", "level", std::nullopt, 3, std::nullopt}}, 3);
  ExpectChanges(d.variablesRemoved, {{"SetSpeed", "scaled", 2, std::nullopt, std::nullopt}}, 2);
  ExpectChanges(d.variablesChanged, {{"Utils", "Tick", 2, 4, 2}}, 4);

  struct TotalCase {
    const char* name;
    // A reference into d, which therefore has to outlive the loop below.
    const TotalChange& total;
    std::uint64_t oldValue, newValue;
    std::int64_t change;
  };
  for (const TotalCase& t : {TotalCase{"ramBytes", d.ramBytes, 30, 30, 0},
                             TotalCase{"ramDistinctBytes", d.ramDistinctBytes, 28, 26, -2},
                             TotalCase{"romBytes", d.romBytes, 120, 124, 4}}) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.total.oldValue, t.oldValue);
    EXPECT_EQ(t.total.newValue, t.newValue);
    EXPECT_EQ(t.total.change, t.change);
    // Taken from both sides, so a shrinking total keeps its old value here: 28 for 28 to 26.
    EXPECT_EQ(t.total.largest, std::max(t.oldValue, t.newValue));
  }
  // Nothing on the stack's bytes where neither side keeps its stack in RAM.
  EXPECT_FALSE(d.stackBytes.has_value());
}

TEST(BuildDiff, TheStackAndTheGateOnIt) {
  // No levels with unbounded false means that the depth is unknown, which is not the same as
  // unbounded.
  struct Side {
    std::optional<std::uint32_t> levels;
    bool unbounded;
    std::optional<std::uint64_t> bytes;
    std::optional<std::string> unknownWhy;
  };
  struct Case {
    const char* name;
    Side o, n;
    // Empty unless both sides have levels; 0 is a real result and says that the depth stayed the
    // same.
    std::optional<std::int64_t> depthChange;
    // True as soon as one side has bytes, even though a change in bytes needs both.
    bool bytesShown;
    std::optional<std::int64_t> bytesChange;
    bool grew;
  };
  // Growth can come from three places: more levels (4 to 5), a bounded depth turning unbounded, or
  // more bytes at equal depth (52 to 62 at 7 levels). A depth that was unbounded before cannot
  // grow further, and a side without bytes gives nothing to compare.
  const Case cases[] = {
      {"deeper", {4, false, {}, {}}, {5, false, {}, {}}, 1, false, {}, true},
      {"shallower", {5, false, {}, {}}, {4, false, {}, {}}, -1, false, {}, false},
      {"became unbounded", {4, false, {}, {}}, {{}, true, {}, {}}, {}, false, {}, true},
      {"stayed unbounded", {{}, true, {}, {}}, {{}, true, {}, {}}, {}, false, {}, false},
      // An unknown depth is no growth, whatever the other side is.
      {"was unknown", {{}, false, {}, "no caller table"}, {{}, true, {}, {}}, {}, false, {}, false},
      {"same depth, more bytes", {7, false, 52, {}}, {7, false, 62, {}}, 0, true, 10, true},
      {"same depth, fewer bytes", {7, false, 62, {}}, {7, false, 52, {}}, 0, true, -10, false},
      // The bytes on one side only: shown, but no change and no growth from them.
      {"bytes on one side", {7, false, {}, {}}, {7, false, 40, {}}, 0, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildSnapshot o = Build("old.json");
    o.stackLevels = c.o.levels;
    o.stackUnbounded = c.o.unbounded;
    o.stackBytes = c.o.bytes;
    o.stackUnknownWhy = c.o.unknownWhy;
    BuildSnapshot n = Build("new.json");
    n.stackLevels = c.n.levels;
    n.stackUnbounded = c.n.unbounded;
    n.stackBytes = c.n.bytes;
    n.stackUnknownWhy = c.n.unknownWhy;
    // Asking for "stack" covers depth and bytes together; either one growing puts the same single
    // name in the result.
    const BuildDiff d = CompareBuilds(o, n, {"stack"});
    EXPECT_EQ(d.stackDepth.oldDepth.levels, c.o.levels);
    EXPECT_EQ(d.stackDepth.oldDepth.unbounded, c.o.unbounded);
    EXPECT_EQ(d.stackDepth.newDepth.levels, c.n.levels);
    EXPECT_EQ(d.stackDepth.newDepth.unbounded, c.n.unbounded);
    EXPECT_EQ(d.stackDepth.change, c.depthChange);
    // Ends the whole test on a mismatch, so the cases after the failing one are not run.
    ASSERT_EQ(d.stackBytes.has_value(), c.bytesShown);
    if (d.stackBytes) {
      EXPECT_EQ(d.stackBytes->oldBytes, c.o.bytes);
      EXPECT_EQ(d.stackBytes->newBytes, c.n.bytes);
      EXPECT_EQ(d.stackBytes->change, c.bytesChange);
    }
    EXPECT_EQ(d.grew, c.grew ? std::vector<std::string>{"stack"} : std::vector<std::string>{});
  }
}

TEST(BuildDiff, OnlyTheFiguresAskedAboutAreHeldAgainstTheOldBuild) {
  BuildSnapshot o = Build("old.json");
  o.ramBytes = 20;  // the sum may grow while the distinct bytes, what the gate holds, shrink
  // "ram" is judged by this figure: it goes from 20 to 18 while ramBytes goes from 20 to 30, and
  // the answer has to be no growth.
  o.ramDistinctBytes = 20;
  o.romBytes = 100;
  BuildSnapshot n = Build("new.json");
  n.ramBytes = 30;
  n.ramDistinctBytes = 18;
  n.romBytes = 101;
  struct Case {
    std::vector<std::string> asked;
    std::vector<std::string> grew;
  };
  // Asking for nothing reports nothing, even though ROM grew from 100 to 101, and a figure asked
  // for twice is reported once.
  for (const Case& c : {Case{{}, {}}, Case{{"ram"}, {}}, Case{{"rom", "ram"}, {"rom"}},
                        Case{{"rom", "rom"}, {"rom"}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.asked));
    EXPECT_EQ(CompareBuilds(o, n, c.asked).grew, c.grew);
  }
  // The other way round, in the order asked.
  EXPECT_EQ(CompareBuilds(n, o, {"rom", "ram"}).grew, (std::vector<std::string>{"ram"}));
}

TEST(BuildDiff, EliminatedLocalsOnlyBetweenTwoBuildsThatKnowThem) {
  BuildSnapshot o = Build("old.json");
  // Creates the empty map that the next lines write into. A build with an empty map knows of no
  // eliminated locals, while one without a map cannot tell.
  o.eliminated.emplace();
  (*o.eliminated)["SetSpeed"] = {"tmp"};
  (*o.eliminated)["Clamp"] = {"a", "b"};
  (*o.eliminated)["Gone"] = {"x"};
  BuildSnapshot n = Build("new.json");
  n.eliminated.emplace();
  (*n.eliminated)["SetSpeed"] = {"scaled", "tmp"};
  (*n.eliminated)["Clamp"] = {"b"};
  (*n.eliminated)["Brake"] = {"y"};  // a routine of one side only is not compared

  // Names are compared routine by routine: SetSpeed gains "scaled" and keeps "tmp", Clamp loses
  // "a" and keeps "b". Gone and Brake each exist on one side, so their locals are in neither list.
  const BuildDiff d = CompareBuilds(o, n, {});
  ASSERT_TRUE(d.becameEliminated.has_value());
  ASSERT_TRUE(d.stoppedBeingEliminated.has_value());
  // Only owner and name are filled in, because an eliminated local has no size to report; the
  // largest is therefore 0.
  ExpectChanges(*d.becameEliminated, {{"SetSpeed", "scaled", {}, {}, {}}}, 0);
  ExpectChanges(*d.stoppedBeingEliminated, {{"Clamp", "a", {}, {}, {}}}, 0);
  EXPECT_TRUE(d.notes.empty()) << ::testing::PrintToString(d.notes);

  n.eliminated.reset();  // a listing: the unit's analysis is not in it
  // One side without the map is enough to leave both lists unset, which a reader can tell apart
  // from lists that are empty, and a note says why.
  const BuildDiff withListing = CompareBuilds(o, n, {});
  EXPECT_FALSE(withListing.becameEliminated.has_value());
  EXPECT_FALSE(withListing.stoppedBeingEliminated.has_value());
  // Stops the test before notes[0] is read from an empty list.
  ASSERT_EQ(withListing.notes.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the note and leaves its remaining words free.
  EXPECT_EQ(withListing.notes[0].rfind("Eliminated locals are not compared", 0), 0u);
}

TEST(BuildDiff, BuildsOfOneProjectOnOneDevice) {
  struct Case {
    const char* oldProject;
    const char* oldDevice;
    const char* newProject;
    const char* newDevice;
    bool other;
  };
  // Project and device must both agree: a different name on the same device is another project,
  // and so is the same name on a different device.
  const Case cases[] = {
      {"Blinker.ppj", "P18F45K22", "Blinker.ppj", "P18F45K22", false},
      // Another extension or letter case is the same project.
      {"Blinker.ppj", "P18F45K22", "BLINKER.mpppi", "p18f45k22", false},
      // A side that does not say is taken for the same.
      {"", "", "Other.ppj", "P16F877A", false},
      {"Blinker.ppj", "P18F45K22", "Other.ppj", "P18F45K22", true},
      {"Blinker.ppj", "P18F45K22", "Blinker.ppj", "P16F877A", true},
  };
  for (const Case& c : cases) {
    BuildSnapshot o = Build("old.json");
    o.projectFile = c.oldProject;
    o.device = c.oldDevice;
    BuildSnapshot n = Build("new.json");
    n.projectFile = c.newProject;
    n.device = c.newDevice;
    // Only whether there is a reason is checked, not its wording; an empty result means that the
    // builds may be compared as one project.
    EXPECT_EQ(OtherProjectReason(o, n).has_value(), c.other)
        << c.oldProject << " " << c.oldDevice << " / " << c.newProject << " " << c.newDevice;
  }
}

}  // namespace
}  // namespace vantrel
