// The room a stack in RAM has: what the start-up code of a 16-bit program sets (the stack
// pointer's first value and its limit), else the device's data RAM less the variables'.

#include "analysis/device_stack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"

namespace vantrel {
namespace {

// A listing whose code part is code, with a routines section after it; the lines after the
// sections are never read as code.
StringList ListingOf(std::vector<std::string> code, std::vector<std::string> after = {}) {
  std::vector<std::string> lines = std::move(code);
  lines.emplace_back(kRoutinesHeader);
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//----------------------------------------------");
  lines.emplace_back("0x0100      [8]    _main");
  lines.emplace_back(kVariablesHeader);
  lines.emplace_back("//ADDRESS    SIZE    VARIABLE");
  lines.emplace_back("//----------------------------------------------");
  for (std::string& line : after) lines.push_back(std::move(line));
  return StringList(std::move(lines));
}

struct StartupCase {
  const char* what;
  std::vector<std::string> code;
  std::vector<std::string> after;
  std::optional<std::uint32_t> pointer, limit;
};

class StartupStackTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupStackTest, ReadsThePointerAndTheLimitTheStartUpCodeSets) {
  const StartupCase& c = GetParam();
  AnalysisModel build;
  build.ListingLines = ListingOf(c.code, c.after);
  AnalyseListing(build.ListingLines, build.HideList, build.Listing);
  const StartupStack found = ReadStartupStack(build.ListingLines, build.Listing);
  EXPECT_EQ(found.Pointer, c.pointer);
  EXPECT_EQ(found.Limit, c.limit);
}

std::string CaseName(const ::testing::TestParamInfo<StartupCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, StartupStackTest,
    ::testing::Values(
        StartupCase{"the bootloader's start-up code",
                    {"_main:", ";Boot.mpas,40 :: \t\tbegin", "0x06DC\t0x3AD6E6\t\tMOV\t#2156, W15",
                     "0x06DE\t0x2FFF00\t\tMOV\t#4095, W0", "0x06E0\t0x0AAF8F\t\tMOV\tWREG, SPLIM",
                     "0x06E2\t0x000000\t\tLNK\t#4"},
                    {},
                    2156,
                    4095},
        StartupCase{"the limit through another working register, in hexadecimal",
                    {"_main:", "0x0200\t0x0\t\tMOV\t#0x2570, W15", "0x0202\t0x0\t\tMOV\t#0x7FFF, W3",
                     "0x0204\t0x0\t\tMOV\tW3, SPLIM"},
                    {},
                    0x2570,
                    0x7FFF},
        StartupCase{"W0 given no literal before its move into SPLIM gives no limit",
                    {"_main:", "0x0200\t0x0\t\tMOV\t#9584, W15", "0x0202\t0x0\t\tMOV\t#32767, W0",
                     "0x0204\t0x0\t\tMOV\t[W14+2], W0", "0x0206\t0x0\t\tMOV\tWREG, SPLIM"},
                    {},
                    9584,
                    std::nullopt},
        StartupCase{"only the first value of each counts",
                    {"_main:", "0x0200\t0x0\t\tMOV\t#2048, W15", "0x0202\t0x0\t\tMOV\t#4095, W0",
                     "0x0204\t0x0\t\tMOV\tWREG, SPLIM", "0x0206\t0x0\t\tMOV\t#3000, W15",
                     "0x0208\t0x0\t\tMOV\t#100, W0", "0x020A\t0x0\t\tMOV\tWREG, SPLIM"},
                    {},
                    2048,
                    4095},
        // 8-bit code has no W15 and no SPLIM; a comment or a marker that quotes the source is
        // no instruction.
        StartupCase{"an 8-bit listing and comments set nothing",
                    {"_main:", ";Blink.mpas,5 :: \t\tMOV #1, W15", "; MOV #2, W15",
                     "0x0010\tMOVLW\t255", "0x0012\tMOVWF\tTRISB"},
                    {},
                    std::nullopt,
                    std::nullopt},
        StartupCase{"lines after the sections are no code",
                    {"_main:", "0x0200\t0x0\t\tNOP"},
                    {"0x0800 [2] x", "0x0202\t0x0\t\tMOV\t#2048, W15"},
                    std::nullopt,
                    std::nullopt}),
    CaseName);

// The room from the start-up code wherever it sets a limit above the pointer; else the
// device's data RAM less the variables'.
TEST(StackRoom, TheStartUpCodeGivesTheRoomWhereItSetsBoth) {
  RamSummary ram;
  ram.Capacity = 2048;
  ram.Data.DistinctBytes = 107;
  struct Case {
    StartupStack startup;
    std::optional<std::uint64_t> bytes;
    RoomSource source;
    std::string text;
  };
  const Case cases[] = {
      {{2156, 4095}, 1939, RoomSource::StartupCode,
       "from the start-up code (stack pointer 0x086C, limit 0x0FFF)"},
      {{9584, 32767}, 23183, RoomSource::StartupCode,
       "from the start-up code (stack pointer 0x2570, limit 0x7FFF)"},
      {{2156, std::nullopt}, 1941, RoomSource::DeviceRam,
       "the device's data RAM less the variables' (the start-up code sets no stack limit)"},
      {{std::nullopt, 4095}, 1941, RoomSource::DeviceRam,
       "the device's data RAM less the variables' (the start-up code sets no stack limit)"},
      // A limit below the pointer is none the code could run with: the device's figure.
      {{4095, 2156}, 1941, RoomSource::DeviceRam,
       "the device's data RAM less the variables' (the start-up code sets no stack limit)"},
  };
  for (const Case& c : cases) {
    const StackRoomFigure room = JudgeStackRoom(c.startup, ram);
    EXPECT_EQ(room.Bytes, c.bytes);
    EXPECT_EQ(room.Source, c.source);
    EXPECT_EQ(StackRoomSourceText(room), c.text);
  }
  const StackRoomFigure unknown = JudgeStackRoom({}, RamSummary{});
  EXPECT_EQ(unknown.Bytes, std::nullopt);
  EXPECT_EQ(unknown.Source, RoomSource::Unknown);
  EXPECT_EQ(StackRoomSourceText(unknown), "");
}

}  // namespace
}  // namespace vantrel
