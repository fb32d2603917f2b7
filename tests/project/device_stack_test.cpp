/*
 * Checks how a device name leads to a return stack size and how a call depth is judged against it.
 * A table of PATTERN=LEVELS entries is parsed from strings or read from a file, LookUpDeviceStack
 * picks the first rule whose pattern matches, and JudgeStack holds a worst-case depth against the
 * result. Order in the table therefore decides which rule applies. Entries that cannot be read
 * become warnings, and an unknown device is an ordinary result, not an error.
 */
#include "project/device_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project_fixture.h"

namespace vantrel {
namespace {

// The file is read on the first call and the table kept for the rest of the run, so the tests that
// share it must not need a changed copy.
const DeviceStackTable& ShippedTable() {
  static const DeviceStackTable table =
      ReadDeviceStackTable(std::string(VANTREL_SOURCE_DIR) + "/data/DeviceStacks.ini");
  return table;
}

// Levels is 0 for software stacks as well as for unknown devices, so Kind has to be read first to
// tell them apart.
TEST(DeviceStack, TheShippedTableGivesEachFamilyItsLevels) {
  struct Case {
    const char* device;
    StackKind kind;
    std::uint32_t levels;
  };
  const Case cases[] = {
      {"P10F206", StackKind::Hardware, 2},
      {"P12F508", StackKind::Hardware, 2},
      {"P12F629", StackKind::Hardware, 8},
      {"P16F628A", StackKind::Hardware, 8},
      {"P16F777", StackKind::Hardware, 8},
      {"P16F887", StackKind::Hardware, 8},
      {"P16F946", StackKind::Hardware, 8},
      {"P12F1822", StackKind::Hardware, 16},
      {"P16F1937", StackKind::Hardware, 16},
      {"P18F45K22", StackKind::Hardware, 31},
      {"p18f4550", StackKind::Hardware, 31},  // the project file's case does not matter
      {"P24FJ64GA002", StackKind::Software, 0},
      {"P30F4011", StackKind::Software, 0},
      {"P33FJ128GP802", StackKind::Software, 0},
      {"P32MX795F512L", StackKind::Software, 0},
      {"P10F320", StackKind::Unknown, 0},  // P10F3 is in no entry
      {"P16C84", StackKind::Unknown, 0},
      {"ATmega328", StackKind::Unknown, 0},
      {"", StackKind::Unknown, 0},
  };
  // The shipped file must parse without a single warning; a mistyped entry would otherwise show up
  // merely as a device falling through to a later rule.
  EXPECT_EQ(ShippedTable().Warnings, std::vector<std::string>{});
  for (const Case& c : cases) {
    const DeviceStack stack = LookUpDeviceStack(ShippedTable(), c.device);
    EXPECT_EQ(stack.Kind, c.kind) << c.device;
    EXPECT_EQ(stack.Levels, c.levels) << c.device;
  }
}

// A pattern has to cover the whole name, and a star may stand for nothing. In the last case the
// name has no b, so a matcher that retries every placement of the stars would do a great deal of
// work before giving up.
TEST(DeviceStack, PatternsMatchWithStarsIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"P18*", "P18F45K22", true},
      {"P18*", "P18", true},
      {"P18*", "P1", false},
      {"P18*", "XP18F", false},
      {"p18f*", "P18F45K22", true},
      {"*K22", "P18F45K22", true},
      {"*K22", "P18F45K22X", false},
      {"P*F*K22", "P18F45K22", true},
      {"P*F*K22", "P18K22", false},
      {"*", "", true},
      {"", "", true},
      {"", "A", false},
      {"P16F628A", "P16F628A", true},
      {"P16F628A", "P16F628", false},
      {"**", "abc", true},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDevicePattern(c.pattern, c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

// P16F1938 fits both P16F1* and P16F19*; the earlier one wins, giving 16 levels and not 4,
// although the later pattern is longer. A specific entry must therefore stand above its family's.
TEST(DeviceStack, TheFirstMatchingPatternWins) {
  const DeviceStackTable table = ParseDeviceStackTable(
      StringList(std::vector<std::string>{"P16F1937=12", "P16F1*=16", "P16F19*=4", "P*=software"}));
  EXPECT_EQ(LookUpDeviceStack(table, "P16F1937").Levels, 12u);
  EXPECT_EQ(LookUpDeviceStack(table, "P16F1938").Levels, 16u);
  EXPECT_EQ(LookUpDeviceStack(table, "P16F1938").Pattern, "P16F1*");
  EXPECT_EQ(LookUpDeviceStack(table, "P20").Kind, StackKind::Software);
}

// Of the nine entries two survive: P6*, whose value is read despite its blanks and capital letter,
// and P7*. The other seven warn in the order of the input, which puts "=8" at index 5. Levels are
// decimal here, so 0x10 is refused.
TEST(DeviceStack, EntriesThatMakeNoSenseAreSkippedWithAWarning) {
  const DeviceStackTable table = ParseDeviceStackTable(
      StringList(std::vector<std::string>{"P1*=abc", "P2*=0", "P3*=256", "P4*=-1", "P5*=", "=8",
                                          "P6* = Software ", "P7*=8 ", "P8*=0x10"}));
  ASSERT_EQ(table.Rules.size(), 2u);
  EXPECT_EQ(table.Rules[0].Pattern, "P6*");
  EXPECT_EQ(table.Rules[0].Kind, StackKind::Software);
  EXPECT_EQ(table.Rules[1].Levels, 8u);
  ASSERT_EQ(table.Warnings.size(), 7u);
  EXPECT_EQ(table.Warnings[0],
            "\"P1*=abc\": the levels must be a number from 1 to 255 or \"software\"; entry "
            "skipped");
  EXPECT_EQ(table.Warnings[5], "\"=8\": no device pattern; entry skipped");
}

TEST(DeviceStack, AMissingTableKnowsNoDevice) {
  const DeviceStackTable table = ReadDeviceStackTable("/no/such/DeviceStacks.ini");
  EXPECT_TRUE(table.Rules.empty());
  EXPECT_EQ(LookUpDeviceStack(table, "P18F45K22").Kind, StackKind::Unknown);
}

// Exceeds has three states. Using all 8 of 8 levels still fits, 10 exceeds by 2, and a depth
// without a value, meaning no bound, exceeds any hardware stack while leaving LevelsUsed empty.
TEST(DeviceStack, TheVerdictHoldsTheWorstCaseAgainstTheLevels) {
  DeviceStack hardware;
  hardware.Kind = StackKind::Hardware;
  hardware.Levels = 8;
  const StackVerdict fits = JudgeStack({8, true}, hardware);
  EXPECT_EQ(fits.LevelsUsed, 8u);
  EXPECT_EQ(fits.LevelsAvailable, 8u);
  EXPECT_EQ(fits.Exceeds, false);
  const StackVerdict over = JudgeStack({10, true}, hardware);
  EXPECT_EQ(over.Exceeds, true);
  EXPECT_EQ(over.ExceedsBy, 2u);
  const StackVerdict unbounded = JudgeStack({std::nullopt, true}, hardware);
  EXPECT_EQ(unbounded.Exceeds, true);
  EXPECT_EQ(unbounded.LevelsUsed, std::nullopt);
  // Without a fixed number of levels there is nothing to compare with: the depth is reported, but
  // Exceeds stays empty rather than false.
  for (const StackKind kind : {StackKind::Software, StackKind::Unknown}) {
    DeviceStack other;
    other.Kind = kind;
    const StackVerdict depthOnly = JudgeStack({40, true}, other);
    EXPECT_EQ(depthOnly.LevelsUsed, 40u);
    EXPECT_EQ(depthOnly.LevelsAvailable, std::nullopt);
    EXPECT_EQ(depthOnly.Exceeds, std::nullopt);
  }
}

}  // namespace
}  // namespace vantrel
