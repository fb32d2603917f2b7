#include "project/memory_summary.h"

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
  ASSERT_EQ(ram.ByRoutine.size(), 4u);
  EXPECT_EQ(ram.ByRoutine[0].Routine, "Average");
  EXPECT_EQ(ram.ByRoutine[0].Module, "Calc");
  EXPECT_EQ(ram.ByRoutine[0].Bytes, 5u);
  EXPECT_EQ(ram.ByRoutine[1].Routine, "Filter");  // 5 bytes too: table order
  EXPECT_EQ(ram.ByRoutine[1].Bytes, 5u);
  EXPECT_EQ(ram.ByRoutine[2].Routine, "Scale");
  EXPECT_EQ(ram.ByRoutine[3].Routine, "main");
  EXPECT_EQ(ram.ByRoutine[3].Module, "Calls");
  std::vector<std::string> filter;
  for (const RamVariable& v : ram.ByRoutine[1].Variables) {
    filter.push_back((v.Parameter ? "parameter " : "local ") + v.Name + " " +
                     std::to_string(v.Size) + "@" + std::to_string(v.Address));
  }
  EXPECT_EQ(filter, (std::vector<std::string>{"local count 1@36", "local sum 2@34",
                                              "parameter sample 2@32"}));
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
  EXPECT_EQ(globals, (std::vector<std::string>{"Calc.LastTemp", "Calc.Samples", "Calls.Flags",
                                               "_Unknown__.Stray", "_Global__.TickCount"}));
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

TEST(RomSummary, AddressesAndSizesConvertInBothForms) {
  const AnalysisModel& m = CallsModel();
  const RomSummary rom = SummariseRom(m.Listing.RoutineTable, ReadRoutineLocations(m.ListingLines));
  // Tick's size "?" does not convert: counted nowhere.
  EXPECT_EQ(rom.Unreadable, std::vector<std::string>{"Tick"});
  EXPECT_EQ(rom.Bytes, 24u + 40 + 32 + 18 + 10 + 10 + 64 + 96 + 12 + 30);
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
    modules.push_back(mod.Module + " " + std::to_string(mod.Bytes) + " in " +
                      std::to_string(mod.Routines));
  }
  EXPECT_EQ(modules,
            (std::vector<std::string>{"__Lib_Math 160 in 2", "Calc 134 in 6", "Calls 42 in 2"}));
}

TEST(RomSummary, WhatDoesNotConvertIsListedAndCountedNowhere) {
  const TProcedureList table = {{"A", "M"}, {"B", "M"}, {"C", "M"}, {"D", "M"},
                                {"E", "M"}, {"F", "M"}, {"G", "M"}};
  const std::vector<RoutineLocation> locations = {
      {"0x10", "4"},          {"zz", "4"},  {"0x20", "-2"}, {"0x30", ""},
      {" 0xA0000040 ", " 8"}, {"0x50", "0"}};  // G has no location at all
  const RomSummary rom = SummariseRom(table, locations);
  EXPECT_EQ(rom.Unreadable, (std::vector<std::string>{"B", "C", "D", "G"}));
  EXPECT_EQ(rom.Bytes, 12u);
  ASSERT_EQ(rom.Routines.size(), 3u);
  EXPECT_EQ(rom.Routines[0].Name, "E");
  EXPECT_EQ(rom.Routines[0].Address, 0x40u);  // the low 29 bits, as for variables
  EXPECT_EQ(rom.Routines[2].Name, "F");
}

TEST(RomSummary, RoutineLocationsFollowTheRoutineTable) {
  const StringList listing(std::vector<std::string>{"//** Routines locations **", "x", "x",
                                                    "0x10 [4] A", "no brackets", "zz [?] B",
                                                    "//** Variables locations **"});
  const std::vector<RoutineLocation> locations = ReadRoutineLocations(listing);
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[0].Address, "0x10 ");
  EXPECT_EQ(locations[1].Size, "?");
  EXPECT_TRUE(ReadRoutineLocations(StringList()).empty());
}

}  // namespace
}  // namespace vantrel
