#include "analysis/memory_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "project_fixture.h"

namespace vantrel {
namespace {

using testing::FixtureDir;

// The fixture project's tables, as the reload builds them with its hide list.
const AnalysisModel& CallsModel() {
  static const AnalysisModel model = [] {
    AnalysisModel m;
    m.ListingLines.LoadFromFile((FixtureDir("Calls") / "Calls.lst").string());
    m.HideList.Add("R0");
    AnalyseListing(m.ListingLines, m.HideList, m.Listing);
    return m;
  }();
  return model;
}

// The tables of a listing given line by line.
AnalysisModel ModelOf(const std::vector<std::string>& lines) {
  AnalysisModel m;
  m.ListingLines = StringList(lines);
  AnalyseListing(m.ListingLines, m.HideList, m.Listing);
  return m;
}

TEST(DistinctBytes, CountsEachAddressOnce) {
  struct Case {
    const char* name;
    std::vector<AddressRange> ranges;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"None", {}, 0},
      {"Apart", {{0, 2}, {10, 3}}, 5},
      {"Touching", {{0, 2}, {2, 2}}, 4},
      {"Overlaid", {{0x20, 4}, {0x22, 4}}, 6},
      {"Inside", {{0x20, 8}, {0x22, 2}}, 8},
      {"Equal", {{5, 1}, {5, 1}, {5, 1}}, 1},
      {"Unsorted", {{30, 2}, {0, 4}, {2, 30}}, 32},
      {"AtTheTopOfTheWidths", {{0x1FFFFFFF, 0x7FFFFFFF}, {0, 1}}, 0x80000000ull},
  };
  for (const Case& c : cases) EXPECT_EQ(DistinctBytes(c.ranges), c.bytes) << c.name;
}

TEST(RamSummary, OverlaidLocalsCountOnceInTheDistinctBytes) {
  const RamSummary ram = SummariseRam(CallsModel().Listing.VariableTable);
  // 13 variables (R0 hidden) of 21 bytes; Filter's and Average's locals share 0x20..0x24.
  EXPECT_EQ(ram.Bytes, 21u);
  EXPECT_EQ(ram.DistinctBytes, 16u);
}

TEST(RamSummary, RoutinesLargestFirstWithTheirParametersAndLocals) {
  const RamSummary ram = SummariseRam(CallsModel().Listing.VariableTable);
  // main's only variable is the compiler's work cell FLOC_main_i, listed with the work cells.
  ASSERT_EQ(ram.ByRoutine.size(), 3u);
  EXPECT_EQ(ram.ByRoutine[0].Routine, "Average");
  EXPECT_EQ(ram.ByRoutine[0].Module, "Calc");
  EXPECT_EQ(ram.ByRoutine[0].Bytes, 5u);
  EXPECT_EQ(ram.ByRoutine[1].Routine, "Filter");  // 5 bytes too: table order
  EXPECT_EQ(ram.ByRoutine[1].Bytes, 5u);
  EXPECT_EQ(ram.ByRoutine[2].Routine, "Scale");
  ASSERT_EQ(ram.CompilerCells.size(), 1u);
  EXPECT_EQ(ram.CompilerCells[0].Routine, "main");
  EXPECT_EQ(ram.CompilerCells[0].Size, 2u);
  std::vector<std::string> filter;
  for (const RamVariable& v : ram.ByRoutine[1].Variables) {
    filter.push_back((v.Parameter ? "parameter " : "local ") + v.Name + " " +
                     std::to_string(v.Size) + "@" + std::to_string(v.Address));
  }
  // Largest first, equal ones in table order.
  EXPECT_EQ(filter, (std::vector<std::string>{"local sum 2@34", "parameter sample 2@32",
                                              "local count 1@36"}));
}

TEST(RamSummary, ModulesAndGlobalsAreTheVariablesOfNoRoutine) {
  const RamSummary ram = SummariseRam(CallsModel().Listing.VariableTable);
  std::vector<std::string> modules;
  for (const ModuleRam& m : ram.ByModule) {
    modules.push_back(m.Module + " " + std::to_string(m.Bytes) + "/" +
                      std::to_string(m.DistinctBytes) + " in " + std::to_string(m.Variables));
  }
  EXPECT_EQ(modules, (std::vector<std::string>{"Calc 3/3 in 2", "_Global__ 2/2 in 1",
                                               "Calls 1/1 in 1", "_Unknown__ 1/1 in 1"}));
  std::vector<std::string> globals;
  for (const GlobalRam& g : ram.Globals) globals.push_back(g.Module + "." + g.Name);
  // Largest first, equal ones in table order.
  EXPECT_EQ(globals, (std::vector<std::string>{"Calc.LastTemp", "_Global__.TickCount",
                                               "Calc.Samples", "Calls.Flags", "_Unknown__.Stray"}));
}

TEST(RamSummary, AnEmptyTableGivesZeroes) {
  const RamSummary ram = SummariseRam({});
  EXPECT_EQ(ram.Bytes, 0u);
  EXPECT_EQ(ram.DistinctBytes, 0u);
  EXPECT_TRUE(ram.ByModule.empty() && ram.ByRoutine.empty() && ram.Globals.empty());
}

TEST(RamSummary, OneRoutineNameInTwoModulesIsTwoRoutines) {
  const std::vector<VariableItem> table = {{"a", 1, 0, "M1", "Init"}, {"b", 2, 1, "M2", "Init"}};
  const RamSummary ram = SummariseRam(table);
  ASSERT_EQ(ram.ByRoutine.size(), 2u);
  EXPECT_EQ(ram.ByRoutine[0].Module, "M2");
}

// A table in the image of a mid-range project: SFRs, the compiler's work cells, a register
// named twice, a constant past the data space, and locals overlaid at one address.
TEST(RamSummary, EachKindIsSummedApartAndARowNamedTwiceCountsOnce) {
  DeviceInfo device;
  device.RamBytes = 64;
  device.DataRam = {{0x20, 0x5F}};
  device.DataSpaceEnd = 0x200;
  const std::vector<VariableItem> table = {
      {"TMR0", 1, 0x01, "_Unknown__", ""},
      {"STATUS", 1, 0x03, "_Unknown__", ""},
      {"STATUS", 1, 0x03, "_Unknown__", ""},  // named twice at one address: once
      {"OPTION_REG", 1, 0x81, "_Unknown__", ""},
      {"R0", 1, 0x20, "_Unknown__", ""},
      {"R1", 1, 0x21, "_Unknown__", ""},
      {"__saveSTATUS", 1, 0x5F, "_Global__", ""},
      {"Tasks", 20, 0x30, "Main", ""},
      {"Flags", 1, 0x22, "Main", ""},
      {"i", 2, 0x44, "Main", "Loop"},
      {"j", 2, 0x44, "Main", "Step"},  // overlaid with i: counted in the sum, once in distinct
      {"i_FLOC", 1, 0x46, "Main", "Loop"},
      {"Banner", 12, 0x200, "Main", ""},
  };
  const RamSummary ram = SummariseRam(table, device);
  EXPECT_EQ(ram.Capacity, 64u);
  // data: R0 R1 __saveSTATUS i_FLOC (work cells), Tasks Flags i j
  EXPECT_EQ(ram.Data.Bytes, 1u + 1 + 1 + 1 + 20 + 1 + 2 + 2);
  EXPECT_EQ(ram.Data.DistinctBytes, 1u + 1 + 1 + 1 + 20 + 1 + 2);
  EXPECT_EQ(ram.Data.Variables, 8u);
  EXPECT_EQ(ram.WorkCells.Bytes, 4u);
  EXPECT_EQ(ram.WorkCells.Variables, 4u);
  EXPECT_EQ(ram.Registers.Bytes, 3u);
  EXPECT_EQ(ram.Registers.DistinctBytes, 3u);
  EXPECT_EQ(ram.Constants.Bytes, 12u);
  EXPECT_EQ(ram.Constants.DistinctBytes, 12u);
  EXPECT_EQ(ram.Bytes, 29u + 3 + 12);
  // Only the user's data RAM per module, routine and global, largest first.
  std::vector<std::string> globals;
  for (const GlobalRam& g : ram.Globals) globals.push_back(g.Name);
  EXPECT_EQ(globals, (std::vector<std::string>{"Tasks", "Flags"}));
  ASSERT_EQ(ram.ByRoutine.size(), 2u);
  EXPECT_EQ(ram.ByRoutine[0].Routine, "Loop");
  ASSERT_EQ(ram.ByRoutine[0].Variables.size(), 1u);  // i_FLOC is the compiler's
  ASSERT_EQ(ram.ByModule.size(), 1u);
  EXPECT_EQ(ram.ByModule[0].Module, "Main");
  EXPECT_EQ(ram.ByModule[0].Bytes, 21u);
  std::vector<std::string> cells;
  for (const GlobalRam& g : ram.CompilerCells) cells.push_back(g.Name);
  EXPECT_EQ(cells, (std::vector<std::string>{"R0", "R1", "__saveSTATUS", "i_FLOC"}));
  std::vector<std::string> registers;
  for (const GlobalRam& g : ram.RegisterVariables) registers.push_back(g.Name);
  EXPECT_EQ(registers, (std::vector<std::string>{"TMR0", "STATUS", "OPTION_REG"}));
  ASSERT_EQ(ram.ConstantVariables.size(), 1u);
  EXPECT_EQ(ram.ConstantVariables[0].Name, "Banner");
  EXPECT_EQ(DataRamText(ram), "data RAM 27 of 64 B (42%)");
}

TEST(RamSummary, TheRegistersHoldingParametersLeaveTheirRoutine) {
  // A 16-bit listing names the W register that carries a parameter as that routine's.
  DeviceInfo device;
  device.DataRam = {{0x800, 0xFFF}};
  device.DataSpaceEnd = 0x1000;
  const std::vector<VariableItem> table = {{"value (FARG)", 2, 0x14, "Lcd", "Show"},
                                           {"count", 2, 0x800, "Lcd", "Show"}};
  const RamSummary ram = SummariseRam(table, device);
  ASSERT_EQ(ram.ByRoutine.size(), 1u);
  ASSERT_EQ(ram.ByRoutine[0].Variables.size(), 1u);
  EXPECT_EQ(ram.ByRoutine[0].Variables[0].Name, "count");
  ASSERT_EQ(ram.RegisterVariables.size(), 1u);
  EXPECT_EQ(ram.RegisterVariables[0].Routine, "Show");
}

// A 16-bit part shows program memory through a window inside its data space (0x8000 and up on
// a dsPIC33E, whose data RAM runs to 0xDFFF): the constants section's rows are constants by the
// section they stand in, where their address alone would make them data RAM.
TEST(RamSummary, TheConstantsSectionsRowsAreConstantsWhateverTheirAddress) {
  DeviceInfo device;
  device.RamBytes = 53248;
  device.DataRam = {{0x1000, 0xDFFF}};
  device.DataSpaceEnd = 0xE000;
  const std::vector<VariableItem> variables = {{"ip_addr", 4, 0x1000, "Net_Ip", ""},
                                               {"TRISB", 2, 0x0E10, "_Unknown__", ""}};
  const std::vector<VariableItem> constants = {
      {"HTTP_HEADER", 48, 0x8000, "Net_Http", ""},
      {"APP_VERSION", 3, 0x8030, "_Global__", ""},
      {"DNS_DEFAULT_HOST", 13, 0x8033, "Net_Dns", ""},
      {"APP_VERSION", 3, 0x8030, "_Global__", ""},  // named twice at one address: once
  };
  const RamSummary ram = SummariseRam(variables, device, constants);
  EXPECT_EQ(ram.Data.DistinctBytes, 4u);
  EXPECT_EQ(ram.Data.Variables, 1u);
  EXPECT_EQ(ram.Registers.Bytes, 2u);
  EXPECT_EQ(ram.Constants.Bytes, 64u);
  EXPECT_EQ(ram.Constants.DistinctBytes, 64u);
  EXPECT_EQ(ram.Constants.Variables, 3u);
  EXPECT_EQ(ram.Bytes, 4u + 2 + 64);
  EXPECT_EQ(ram.DistinctBytes, 4u + 2 + 64);
  std::vector<std::string> names;
  for (const GlobalRam& g : ram.ConstantVariables) names.push_back(g.Module + "." + g.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Net_Http.HTTP_HEADER", "Net_Dns.DNS_DEFAULT_HOST",
                                             "_Global__.APP_VERSION"}));
  for (const GlobalRam& g : ram.Globals) EXPECT_EQ(g.Name, "ip_addr");
  // Without the section the same table has no constants: nothing else makes them.
  EXPECT_EQ(SummariseRam(variables, device).Constants.Variables, 0u);
}

TEST(MemoryTexts, RamAndRomInTheDevicesOwnTerms) {
  RamSummary ram;
  ram.Data.DistinctBytes = 57;
  EXPECT_EQ(DataRamText(ram), "data RAM 57 B");
  ram.Capacity = 64;
  EXPECT_EQ(DataRamText(ram), "data RAM 57 of 64 B (89%)");
  ram.Data.DistinctBytes = 1488;
  ram.Capacity = 2048;
  EXPECT_EQ(DataRamText(ram), "data RAM 1,488 of 2,048 B (73%)");

  struct Case {
    std::uint64_t units;
    RomUnit unit;
    std::optional<std::uint32_t> capacity;
    const char* text;
  };
  const Case cases[] = {
      {674, RomUnit::Word14, 1024, "ROM 674 words (14-bit) of 1,024 (66%) = 1,180 B"},
      {674, RomUnit::Word14, std::nullopt, "ROM 674 words (14-bit) = 1,180 B"},
      {1, RomUnit::Word14, std::nullopt, "ROM 1 word (14-bit) = 2 B"},
      {300, RomUnit::Word12, 512, "ROM 300 words (12-bit) of 512 (59%) = 450 B"},
      {21014, RomUnit::Byte, 32768, "ROM 21,014 B of 32,768 (64%)"},
      {1590, RomUnit::Pc16, 32768, "ROM 1,590 units = 795 instructions = 2,385 B of 49,152 (5%)"},
      {22008, RomUnit::Pc16, std::nullopt, "ROM 22,008 units = 11,004 instructions = 33,012 B"},
      {120, RomUnit::Unknown, std::nullopt, "ROM 120 units (unit unknown)"},
      {40000, RomUnit::Byte, 32768, "ROM 40,000 B of 32,768 (122%)"},
  };
  for (const Case& c : cases) {
    RomSummary rom;
    rom.Units = c.units;
    rom.Unit = c.unit;
    rom.Capacity = c.capacity;
    EXPECT_EQ(RomText(rom), c.text);
  }
  // A hostile listing's sum near the top of 64 bits stays a number.
  EXPECT_EQ(RomBytes(std::uint64_t{1} << 62, RomUnit::Word14), (std::uint64_t{7} << 60));
  EXPECT_EQ(PercentOf(~std::uint64_t{0}, 3), 100'000'000'000'000u);
}

TEST(RomSummary, AddressesAndSizesConvertInBothForms) {
  const AnalysisModel& m = CallsModel();
  const RomSummary rom = SummariseRom(m.Listing.RoutineTable);
  // Tick's size "?" does not convert: counted nowhere.
  EXPECT_EQ(rom.Unreadable, std::vector<std::string>{"Tick"});
  EXPECT_EQ(rom.Units, 24u + 40 + 32 + 18 + 10 + 10 + 64 + 96 + 12 + 30);
  ASSERT_EQ(rom.Routines.size(), 10u);
  EXPECT_EQ(rom.Routines[0].Name, "Div_16x16_U");
  EXPECT_EQ(rom.Routines[0].Module, "__Lib_Math");
  EXPECT_EQ(rom.Routines[1].Name, "Mul_16x16_U");  // "[0x40]"
  EXPECT_EQ(rom.Routines[1].Size, 64u);
  const auto scale = std::find_if(rom.Routines.begin(), rom.Routines.end(),
                                  [](const RomRoutine& r) { return r.Name == "Scale"; });
  ASSERT_NE(scale, rom.Routines.end());
  EXPECT_EQ(scale->Address, 0x70u);  // "$0070"
  std::vector<std::string> modules;
  for (const ModuleRom& mod : rom.ByModule) {
    modules.push_back(mod.Module + " " + std::to_string(mod.Units) + " in " +
                      std::to_string(mod.Routines));
  }
  EXPECT_EQ(modules,
            (std::vector<std::string>{"__Lib_Math 160 in 2", "Calc 134 in 6", "Calls 42 in 2"}));
}

// The analysis reads each routine's address and size as it reads the variables'; what does not
// convert is left unknown.
TEST(RomSummary, WhatDoesNotConvertIsListedAndCountedNowhere) {
  const AnalysisModel m = ModelOf({"//** Routines locations **", "x", "x", "0x10 [4] A", "zz [4] B",
                                   "0x20 [-2] C", "0x30 [] D", " 0xA0000040 [ 8] E", "0x50 [0] F",
                                   "//** Variables locations **", "x", "x"});
  TProcedureList table = m.Listing.RoutineTable;
  table.push_back({"G", "M"});  // no location at all
  const RomSummary rom = SummariseRom(table);
  EXPECT_EQ(rom.Unreadable, (std::vector<std::string>{"B", "C", "D", "G"}));
  EXPECT_EQ(rom.Units, 12u);
  ASSERT_EQ(rom.Routines.size(), 3u);
  EXPECT_EQ(rom.Routines[0].Name, "E");
  EXPECT_EQ(rom.Routines[0].Address, 0x40u);  // the low 29 bits, as for variables
  EXPECT_EQ(rom.Routines[2].Name, "F");
}

TEST(RomSummary, EachRoutineKeepsItsOwnLocation) {
  const AnalysisModel m =
      ModelOf({"//** Routines locations **", "x", "x", "0x10 [4] A", "no brackets", "zz [?] B",
               "$20 [0x8] C", "//** Variables locations **", "x", "x"});
  ASSERT_EQ(m.Listing.RoutineTable.size(), 3u);
  EXPECT_EQ(m.Listing.RoutineTable[0].Address, 0x10u);
  EXPECT_EQ(m.Listing.RoutineTable[0].Size, 4u);
  EXPECT_EQ(m.Listing.RoutineTable[1].Address, std::nullopt);
  EXPECT_EQ(m.Listing.RoutineTable[1].Size, std::nullopt);
  EXPECT_EQ(m.Listing.RoutineTable[2].Address, 0x20u);
  EXPECT_EQ(m.Listing.RoutineTable[2].Size, 8u);
}

}  // namespace
}  // namespace vantrel
