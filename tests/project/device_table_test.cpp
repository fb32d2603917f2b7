/*
 * Checks the table that describes devices by sections named with a device pattern, from its text
 * to the answers drawn from it. ParseDeviceTable and ReadDeviceTable give rules and warnings,
 * LookUpDevice merges the matching rules key by key into a DeviceInfo, and ClassifyVariable and
 * JudgeStack work from that result. The first valid entry for a key wins, so the order of sections
 * matters. Some tests use the shipped file and fix its data, while others use small tables written
 * inline and fix the parsing rules.
 */
#include "reading/device_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/device_stack.h"
#include "project_fixture.h"

namespace vantrel {
namespace {

// Parsed once, on the first call, and shared by the tests that look devices up in the shipped
// file. LookUpDevice is given it as const, so no test can disturb another through it.
const DeviceTable& ShippedTable() {
  static const DeviceTable table =
      ReadDeviceTable(std::string(VANTREL_SOURCE_DIR) + "/data/Devices.ini");
  return table;
}

// A family's section supplies the stack and the ROM unit, while the RAM and ROM sizes come from a
// device's own section. That is why one flag, listed, states what is expected of three results:
// Listed itself and whether RamBytes and RomSize hold a value.
TEST(DeviceTable, TheShippedTableGivesEachFamilyItsRule) {
  struct Case {
    const char* device;
    StackKind kind;
    std::uint32_t levels;
    RomUnit unit;
    bool listed;  // a section of its own, with its RAM and ROM sizes
  };
  const Case cases[] = {
      // baseline
      {"P10F206", StackKind::Hardware, 2, RomUnit::Word12, false},
      {"P12F508", StackKind::Hardware, 2, RomUnit::Word12, false},
      {"P16F57", StackKind::Hardware, 2, RomUnit::Word12, false},
      // mid-range
      {"P12F629", StackKind::Hardware, 8, RomUnit::Word14, false},
      {"P12F675", StackKind::Hardware, 8, RomUnit::Word14, true},
      {"P16F628A", StackKind::Hardware, 8, RomUnit::Word14, true},
      {"P16F777", StackKind::Hardware, 8, RomUnit::Word14, false},
      {"P16F887", StackKind::Hardware, 8, RomUnit::Word14, true},
      {"P16F946", StackKind::Hardware, 8, RomUnit::Word14, false},
      // enhanced mid-range: "P16F1*" stands above the mid-range's "P16F*" rules
      {"P12F1822", StackKind::Hardware, 16, RomUnit::Word14, false},
      {"P16F1937", StackKind::Hardware, 16, RomUnit::Word14, false},
      {"P16LF1827", StackKind::Hardware, 16, RomUnit::Word14, false},
      // high-end
      {"P18F45K22", StackKind::Hardware, 31, RomUnit::Byte, true},
      {"p18f4550", StackKind::Hardware, 31, RomUnit::Byte, true},  // the case does not matter
      {"P18F27K42", StackKind::Hardware, 31, RomUnit::Byte, false},
      // 16-bit
      {"P24FJ64GA002", StackKind::Software, 0, RomUnit::Pc16, true},
      {"P30F4013", StackKind::Software, 0, RomUnit::Pc16, true},
      {"P33FJ128GP802", StackKind::Software, 0, RomUnit::Pc16, false},
      {"P33EP512MU810", StackKind::Software, 0, RomUnit::Pc16, true},
      // 32-bit
      {"P32MX795F512L", StackKind::Software, 0, RomUnit::Byte, false},
      // none
      {"P10F320", StackKind::Unknown, 0, RomUnit::Unknown, false},  // P10F3 is in no rule
      {"P16C84", StackKind::Unknown, 0, RomUnit::Unknown, false},
      {"ATmega328", StackKind::Unknown, 0, RomUnit::Unknown, false},
      {"", StackKind::Unknown, 0, RomUnit::Unknown, false},
  };
  // A bad entry in the shipped file would be skipped and a later section might fill the key, so
  // the lookups alone could pass; the empty warning list rules that out.
  EXPECT_EQ(ShippedTable().Warnings, std::vector<std::string>{});
  for (const Case& c : cases) {
    const DeviceInfo device = LookUpDevice(ShippedTable(), c.device);
    EXPECT_EQ(device.Stack.Kind, c.kind) << c.device;
    EXPECT_EQ(device.Stack.Levels, c.levels) << c.device;
    EXPECT_EQ(device.Unit, c.unit) << c.device;
    EXPECT_EQ(device.Listed, c.listed) << c.device;
    EXPECT_EQ(device.RamBytes.has_value(), c.listed) << c.device;
    EXPECT_EQ(device.RomSize.has_value(), c.listed) << c.device;
  }
}

// RomSize is counted in the device's own ROM unit, so its numbers can't be compared across
// families. For P33EP512MU810, 350208 program-counter units at two per instruction are 175104
// instructions, and at three bytes each that is 525312 bytes.
TEST(DeviceTable, TheDevicesOfTheProjectsHaveTheirSizes) {
  struct Case {
    const char* device;
    std::uint32_t ramBytes;
    std::uint64_t romSize;
  };
  const Case cases[] = {
      {"P12F675", 64, 1024},       // words
      {"P18F4550", 2048, 32768},   // bytes
      {"P18F45K22", 1536, 32768},  // bytes
      {"P30F4013", 2048, 32768},   // program-counter units: 16 K instructions, 48 KB
      {"P33EP512MU810", 53248, 350208},
  };
  for (const Case& c : cases) {
    const DeviceInfo device = LookUpDevice(ShippedTable(), c.device);
    // RamBytes and RomSize are optional, and an empty one never equals a number, so a missing
    // entry fails here as surely as a wrong one.
    EXPECT_EQ(device.RamBytes, c.ramBytes) << c.device;
    EXPECT_EQ(device.RomSize, c.romSize) << c.device;
    EXPECT_EQ(device.NotInTable, std::vector<std::string>{}) << c.device;
  }
}

// NotInTable names the keys that no matching section supplied, whether or not the device has a
// section of its own. P16F1827 gets its stack, ROM unit, registers and end of data space from its
// family, which leaves three keys.
TEST(DeviceTable, ADeviceMissingFromTheTableIsSaidToBeSoForWhatItsFamilyLeavesOut) {
  const DeviceInfo device = LookUpDevice(ShippedTable(), "P16F1827");
  EXPECT_FALSE(device.Listed);
  EXPECT_EQ(device.NotInTable, (std::vector<std::string>{"RamBytes", "DataRam", "RomSize"}));
  const DeviceInfo none = LookUpDevice(ShippedTable(), "ATmega328");
  // No section matches, so every one of the seven keys is missing. The name asked for is still
  // kept, so that a message can quote it.
  EXPECT_EQ(none.NotInTable.size(), 7u);
  EXPECT_EQ(none.Name, "ATmega328");
}

// The text before the first star must open the name, the text after the last must close it, and
// the pieces between are searched for in order in what is left. For "P*22*22" against "P222" the P
// and the closing 22 leave a single 2, too little for the middle piece; "P2222" leaves exactly
// enough. The "@" and the byte cases hold pairs that differ by 0x20, just as upper and lower case
// letters do, so folding by that bit without checking for a letter would wrongly match them.
TEST(DeviceTable, PatternsMatchWithStarsIgnoringCase) {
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
      {"P18F*K22", "P18F45K22", true},
      {"P18F*K22", "P18FK2", false},  // prefix and suffix may not overlap
      {"P*F*K22", "P18F45K22", true},
      {"P*F*K22", "P18K22", false},
      {"P*4*5*", "P18F45K22", true},
      {"P*5*4*", "P18F45K22", false},
      {"*", "", true},
      {"", "", true},
      {"", "A", false},
      {"P16F628A", "P16F628A", true},
      {"P16F628A", "P16F628", false},
      {"**", "abc", true},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"*aab*", "aaaaab", true},        // the piece's place found again after a partial match
      {"*abcabd*", "abcabcabd", true},  // ... falling back to a border longer than one byte
      {"*ABcaBD*", "xaBCAbcAbdx", true},
      {"*f4*K2*", "P18F45K22", true},   // the case of the pieces in the middle ignored too
      {"*ABA*ABA*", "xABABAx", false},  // two pieces never share a byte of the name
      {"*ABA*ABA*", "xABAABAx", true},
      {"P*22*22", "P222", false},  // nor a piece and the suffix
      {"P*22*22", "P2222", true},
      {"*@*", "`", false},  // only a to z have a case
      {"*\xE9*", "\xC9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDevicePattern(c.pattern, c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

// Each key is settled on its own, so one device may draw on several sections. P16F1937 takes Stack
// and RamBytes from its own section, RomUnit from P16F1* and RomSize from P16F19*. The later
// RamBytes=1 and Stack=4 lose because those keys are already set.
TEST(DeviceTable, TheFirstMatchingSectionGivesEachKey) {
  const DeviceTable table = ParseDeviceTable(
      "[P16F1937]\nStack=12\nRamBytes=512\n"
      "[P16F1*]\nStack=16\nRomUnit=word14\nRamBytes=1\n"
      "[P16F19*]\nStack=4\nRomSize=16384\n"
      "[P*]\nStack=software\n");
  const DeviceInfo own = LookUpDevice(table, "P16F1937");
  EXPECT_EQ(own.Stack.Levels, 12u);
  // Pattern records the section that supplied the stack, not the section that supplied the other
  // keys.
  EXPECT_EQ(own.Stack.Pattern, "P16F1937");
  EXPECT_EQ(own.RamBytes, 512u);
  EXPECT_EQ(own.Unit, RomUnit::Word14);
  EXPECT_EQ(own.RomSize, 16384u);  // from the third section: the first two leave it out
  EXPECT_TRUE(own.Listed);
  const DeviceInfo family = LookUpDevice(table, "P16F1938");
  EXPECT_EQ(family.Stack.Levels, 16u);
  EXPECT_EQ(family.Stack.Pattern, "P16F1*");
  // Listed needs a section naming the device exactly; matching patterns with stars does not count,
  // however many keys they fill.
  EXPECT_FALSE(family.Listed);
  EXPECT_EQ(LookUpDevice(table, "P20").Stack.Kind, StackKind::Software);
}

// A refused entry leaves its key open, so a later valid one can still set it: three bad Stack
// lines are passed over before "Software" is taken, and the good DataRam comes from the repeated
// section.
TEST(DeviceTable, MalformedEntriesAreSkippedWithAWarningQuotingTheirOwnLine) {
  const DeviceTable table = ParseDeviceTable(
      "[P1*]\n"
      "Stack=abc\nStack=0\nStack=256\nRamBytes=-1\nRamBytes=\nDataRam=0x20-0x10\n"
      "Registers=0x00-0x1F,\nDataSpaceEnd=0x1FFFFFFFF\nRomSize=0\nRomUnit=nibble\nColour=red\n"
      "Stack = Software \nRamBytes=64\n"
      "[P1*]\n"  // the same section again continues it
      "DataRam=0x20-0x5F, 0xA0\n"
      "[ReturnStack]\nP9*=bad\n=8\n");
  const DeviceInfo device = LookUpDevice(table, "P1X");
  EXPECT_EQ(device.Stack.Kind, StackKind::Software);  // the first entry that reads
  EXPECT_EQ(device.RamBytes, 64u);
  // A lone address is a range of one, so 0xA0 reads as 0xA0 to 0xA0.
  EXPECT_EQ(device.DataRam, (std::vector<AddressSpan>{{0x20, 0x5F}, {0xA0, 0xA0}}));
  // One bad item refuses the whole list. The trailing comma costs the entry its valid range
  // 0x00-0x1F too, so no half-read list of registers can be used.
  EXPECT_EQ(device.Registers, std::vector<AddressSpan>{});
  // The warnings follow the order of the text, not of the keys. Entries under [ReturnStack] have
  // the form PATTERN=LEVELS, so there the left side is a device pattern and may not be empty.
  const std::vector<std::string> expected = {
      "[P1*] \"Stack=abc\": the stack must be a number of levels from 1 to 255 or "
      "\"software\"; entry skipped",
      "[P1*] \"Stack=0\": the stack must be a number of levels from 1 to 255 or \"software\"; "
      "entry skipped",
      "[P1*] \"Stack=256\": the stack must be a number of levels from 1 to 255 or "
      "\"software\"; entry skipped",
      "[P1*] \"RamBytes=-1\": the RAM size must be a positive number of bytes; entry skipped",
      "[P1*] \"RamBytes=\": the RAM size must be a positive number of bytes; entry skipped",
      "[P1*] \"DataRam=0x20-0x10\": the ranges must read FIRST-LAST,... with addresses in "
      "decimal or 0x hexadecimal, each FIRST at most LAST; entry skipped",
      "[P1*] \"Registers=0x00-0x1F,\": the ranges must read FIRST-LAST,... with addresses in "
      "decimal or 0x hexadecimal, each FIRST at most LAST; entry skipped",
      "[P1*] \"DataSpaceEnd=0x1FFFFFFFF\": the end of the data space must be an address; entry "
      "skipped",
      "[P1*] \"RomSize=0\": the ROM size must be a positive number in the ROM's unit; entry "
      "skipped",
      "[P1*] \"RomUnit=nibble\": the ROM unit must be word12, word14, byte or pc16; entry "
      "skipped",
      "[P1*] \"Colour=red\": no such key (Stack, RamBytes, DataRam, DataSpaceEnd, Registers, "
      "RomSize, RomUnit); entry skipped",
      "[ReturnStack] \"P9*=bad\": the stack must be a number of levels from 1 to 255 or "
      "\"software\"; entry skipped",
      "[ReturnStack] \"=8\": no device pattern; entry skipped",
  };
  EXPECT_EQ(table.Warnings, expected);
  // Below the limit on warnings, the count and the length of the list agree; the next test shows
  // them part.
  EXPECT_EQ(table.WarningCount, expected.size());
}

// The list holds the first 20 warnings and one closing line for the other 980, so its length is 21
// while WarningCount keeps the full 1000. Code that needs the number of bad entries must use the
// count, not the size of the list.
TEST(DeviceTable, WarningsStopAtTwentyAndCountTheRest) {
  std::string text = "[P1*]\n";
  for (int i = 0; i < 1000; ++i) text += "Stack=bad" + std::to_string(i) + "\n";
  const DeviceTable table = ParseDeviceTable(text);
  ASSERT_EQ(table.Warnings.size(), kMaxDeviceTableWarnings + 1);
  EXPECT_EQ(table.WarningCount, 1000u);
  // Each quotes its own line, though the key is the same.
  EXPECT_EQ(table.Warnings[19].substr(0, 20), "[P1*] \"Stack=bad19\":");
  EXPECT_EQ(table.Warnings.back(), "980 more malformed entries not shown");
}

// Sizes past 32 bits where a device has them (a ROM of 4 GiB), and a data space that ends
// before its first byte refused.
TEST(DeviceTable, RomSizesPassThirtyTwoBitsAndADataSpaceEndOfZeroIsRefused) {
  // An entry is expected either to set its value without a warning or to leave it empty with
  // exactly one.
  struct Case {
    const char* entry;
    std::optional<std::uint64_t> romSize;
    std::optional<std::uint32_t> dataSpaceEnd;
    const char* warning;  // nullptr: none
  };
  // The accepted ROM sizes go up to 2 to the power of 62, and one more is refused.
  // 18446744073709551616 is 2 to the power of 64, which no 64-bit number holds; it must be refused
  // and not wrap round to 0. The sizes on both sides of 32 bits would show a value cut to its low
  // half: 4294967296 would turn into 0. For DataSpaceEnd, 1 is the least value taken, and 0 is
  // refused in decimal and in hexadecimal.
  const Case cases[] = {
      {"RomSize=4294967295", 4294967295u, std::nullopt, nullptr},
      {"RomSize=4294967296", 4294967296u, std::nullopt, nullptr},
      {"RomSize=0x10000000000", 0x10000000000u, std::nullopt, nullptr},
      {"RomSize=4611686018427387904", std::uint64_t{1} << 62, std::nullopt, nullptr},
      {"RomSize=4611686018427387905", std::nullopt, std::nullopt,
       "[P1*] \"RomSize=4611686018427387905\": the ROM size must be a positive number in the "
       "ROM's unit; entry skipped"},
      {"RomSize=18446744073709551616", std::nullopt, std::nullopt,
       "[P1*] \"RomSize=18446744073709551616\": the ROM size must be a positive number in the "
       "ROM's unit; entry skipped"},
      {"DataSpaceEnd=1", std::nullopt, 1u, nullptr},
      {"DataSpaceEnd=0", std::nullopt, std::nullopt,
       "[P1*] \"DataSpaceEnd=0\": the end of the data space must be above 0 (0 leaves no data "
       "RAM); entry skipped"},
      {"DataSpaceEnd=0x0", std::nullopt, std::nullopt,
       "[P1*] \"DataSpaceEnd=0x0\": the end of the data space must be above 0 (0 leaves no "
       "data RAM); entry skipped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Every entry gets a table to itself, so neither a value nor a warning can come from another
    // case.
    const DeviceTable table = ParseDeviceTable(std::string("[P1*]\n") + c.entry + "\n");
    const DeviceInfo device = LookUpDevice(table, "P1X");
    EXPECT_EQ(device.RomSize, c.romSize);
    EXPECT_EQ(device.DataSpaceEnd, c.dataSpaceEnd);
    EXPECT_EQ(table.Warnings,
              c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
}

// The warnings of a table read from a file name it as given; the shipped table's its name.
TEST(DeviceTable, WarningsOfAFileNameTheFileAsGiven) {
  // Tables parsed from a string have warnings that start with the section; reading from a file
  // puts the path and a colon in front, which tells the user which file to correct.
  testing::TempFolder folder("vantrel_device_table");
  const std::string file = folder.Write("bad.ini", "[P1*]\nRamBytes=x\n");
  const DeviceTable table = ReadDeviceTable(file);
  EXPECT_EQ(table.Warnings,
            std::vector<std::string>{file + ": [P1*] \"RamBytes=x\": the RAM size must be a "
                                            "positive number of bytes; entry skipped"});
}

// A file that cannot be found gives an empty table instead of an exception, so a lookup still
// works and answers Unknown for both the stack and the ROM unit.
TEST(DeviceTable, AMissingTableKnowsNoDevice) {
  const DeviceTable table = ReadDeviceTable("/no/such/Devices.ini");
  EXPECT_TRUE(table.Rules.empty());
  const DeviceInfo device = LookUpDevice(table, "P18F45K22");
  EXPECT_EQ(device.Stack.Kind, StackKind::Unknown);
  EXPECT_EQ(device.Unit, RomUnit::Unknown);
}

// The name is judged before the address: R0 at 0x22 lies in the data RAM of P12F675 but is a work
// cell, and R3 is one even on a device the table does not know. Other names go by the device's
// ranges. P33EP512MU810 shows the upper edge: 53248 bytes are 0xD000, so RAM that starts at 0x1000
// ends at 0xDFFF, and 0xE000 is already a constant.
TEST(DeviceTable, EachVariableIsDataRamARegisterAWorkCellOrAConstant) {
  struct Case {
    const char* device;
    const char* name;
    std::uint32_t address;
    RamKind kind;
  };
  const Case cases[] = {
      // mid-range with its own data RAM: all else below 0x200 is a register
      {"P12F675", "TMR0", 0x01, RamKind::Register},
      {"P12F675", "OPTION_REG", 0x81, RamKind::Register},
      {"P12F675", "Counter", 0x20, RamKind::Data},
      {"P12F675", "Buffer", 0x5F, RamKind::Data},
      {"P12F675", "R0", 0x22, RamKind::WorkCell},
      {"P12F675", "R15", 0x23, RamKind::WorkCell},
      {"P12F675", "R16", 0x24, RamKind::Data},  // the compiler's cells end at R15
      {"P12F675", "__saveSTATUS", 0x5E, RamKind::WorkCell},
      {"P12F675", "i_FLOC", 0x30, RamKind::WorkCell},
      {"P12F675", "FLOC__main", 0x31, RamKind::WorkCell},
      {"P12F675", "Table", 0x200, RamKind::Constant},
      // mid-range family only: the table's register ranges
      {"P16F876A", "PORTB", 0x06, RamKind::Register},
      {"P16F876A", "TRISB", 0x86, RamKind::Register},
      {"P16F876A", "EEDATA", 0x10C, RamKind::Register},
      {"P16F876A", "Buffer", 0x110, RamKind::Data},
      // enhanced mid-range: registers at the foot of every bank, the linear view is RAM
      {"P16F1827", "LATA", 0x10C, RamKind::Register},
      {"P16F1827", "Buffer", 0x120, RamKind::Data},
      {"P16F1827", "Big", 0x2000, RamKind::Data},
      // high-end
      {"P18F4550", "PORTB", 0xF81, RamKind::Register},
      {"P18F4550", "UEP0", 0xF70, RamKind::Register},
      {"P18F4550", "Tasks", 0x100, RamKind::Data},
      {"P18F4550", "___saveFSR0", 0x60, RamKind::WorkCell},
      {"P18F2455", "PORTB", 0xF81, RamKind::Register},  // family: 0xF60 and up
      {"P18F2455", "Tasks", 0x100, RamKind::Data},
      // 16-bit: the W registers hold parameters; constants lie past the data space
      {"P30F4013", "W10", 0x0014, RamKind::Register},
      {"P30F4013", "LATD", 0x02D6, RamKind::Register},
      {"P30F4013", "Message", 0x0800, RamKind::Data},
      {"P30F4013", "USER_BOOTLOADER_APP_NAME", 0x7732, RamKind::Constant},
      {"P33EP512MU810", "LATD", 0x0E36, RamKind::Register},
      {"P33EP512MU810", "Frame", 0x1000, RamKind::Data},
      {"P33EP512MU810", "Frame2", 0xDFFF, RamKind::Data},
      {"P33EP512MU810", "Name", 0xE000, RamKind::Constant},
      {"P24FJ128GA010", "Buffer", 0x0800, RamKind::Data},  // family only
      {"P24FJ128GA010", "Name", 0x8000, RamKind::Constant},
      // no device: everything is data RAM
      {"ATmega328", "PORTB", 0x05, RamKind::Data},
      {"ATmega328", "R3", 0x05, RamKind::WorkCell},
  };
  for (const Case& c : cases) {
    const DeviceInfo device = LookUpDevice(ShippedTable(), c.device);
    // Only the name, size and address are set. The module and routine keep their defaults, so
    // these cases do not cover the rules that depend on an owner; the next test does.
    VariableItem variable;
    variable.Name = c.name;
    variable.Size = 1;
    variable.Address = c.address;
    EXPECT_EQ(ClassifyVariable(device, variable), c.kind) << c.device << " " << c.name;
  }
}

// The larger 8-bit parts' compilers use work registers past R15. The listing writes them
// without an owner (the analysis files them under "_Unknown__"); a row of that name with an
// owner is the user's.
TEST(DeviceTable, WorkRegistersPastR15AreTheCompilersWhenTheyHaveNoOwner) {
  struct Case {
    const char* name;
    const char* module;
    const char* routine;
    RamKind kind;
  };
  // The extra cells run from R16 to R31, and the number must be written without a leading zero. A
  // module or a routine, either one alone, makes the row the program's own; even kGlobalModule
  // counts as an owner, unlike kUnknownModule.
  const Case cases[] = {
      {"R16", kUnknownModule, "", RamKind::WorkCell},
      {"R20", kUnknownModule, "", RamKind::WorkCell},
      {"R31", kUnknownModule, "", RamKind::WorkCell},
      {"R32", kUnknownModule, "", RamKind::Data},
      {"R16", kGlobalModule, "", RamKind::Data},  // "_R16": the program's global
      {"R20", "Motor", "", RamKind::Data},        // "Motor_R20": unit Motor's
      {"R20", kUnknownModule, "Init", RamKind::Data},
      {"R016", kUnknownModule, "", RamKind::Data},
  };
  const DeviceInfo device = LookUpDevice(ShippedTable(), "P18F4550");
  for (const Case& c : cases) {
    // Address 0x100 is data RAM on this device, so a name that is not taken for a work cell comes
    // out as Data, and the name and owner alone decide the result.
    const VariableItem variable{c.name, 1, 0x100, c.module, c.routine};
    EXPECT_EQ(ClassifyVariable(device, variable), c.kind) << c.name << " " << c.module;
  }
}

// The limit itself is allowed: a depth of 8 on 8 levels passes, and ExceedsBy counts what lies
// beyond it, 10 - 8 = 2. An empty depth stands for a worst case with no bound; it exceeds the
// stack, though no number of used levels can be given.
TEST(DeviceTable, TheVerdictHoldsTheWorstCaseAgainstTheLevels) {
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
  // Exceeds is left without a value when the device has no fixed levels, so a caller must check
  // for that before reading it: "not judged" is a different answer from "fits".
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
