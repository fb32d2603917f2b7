// The code part's stack moves taken at the size the listing writes, whatever it is, and calls
// that name nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/compiled_code.h"
#include "listing_test_support.h"

namespace vantrel {
namespace {

using testing_listing::ModelOf;

// One 16-bit block holding the instruction, in a listing with both sections.
std::vector<std::string> BlockWith(const std::string& instruction) {
  return {"_main:",
          "0x0400	0xFA0008  	" + instruction,
          "0x0402	0x060000  	RETURN",
          "",
          std::string(kRoutinesHeader),
          "//ADDRESS    SIZE    PROCEDURE",
          "//----------------------------------------------",
          "0x0400      [4]    _main",
          std::string(kVariablesHeader),
          "//ADDRESS    SIZE    VARIABLE",
          "//----------------------------------------------",
          "0x1000      [2]    Unit_counter"};
}

CompiledCode ReadBlock(const std::string& instruction) {
  AnalysisModel model = ModelOf(BlockWith(instruction));
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  return ReadCompiledCode(model.ListingLines, model.Listing, 1);
}

struct StackCase {
  const char* instruction;
  std::vector<std::int32_t> deltas;  // the block's stack moves
  std::uint32_t frame;
  std::vector<std::string> calls;
  const char* warning;  // a piece of the one warning, or nullptr for none
};

TEST(CompiledStack, LiteralsAreTakenAtTheirSizeAndCallsOfNoNameAreNone) {
  const StackCase cases[] = {
      {"LNK	#65535", {65537}, 65537, {}, nullptr},
      // Past 16 bits: once ignored (a frame of nothing), now the frame it says.
      {"LNK	#65536", {65538}, 65538, {}, nullptr},
      {"LNK	#0x10000", {65538}, 65538, {}, nullptr},
      {"LNK	#2147483645", {2147483647}, 2147483647u, {}, nullptr},
      // Beyond what the step holds: clamped, with a warning naming the line.
      {"LNK	#2147483646", {2147483647}, 2147483647u, {}, "listing line 2: LNK #2147483646"},
      {"LNK	#99999999999999999999999999", {2147483647}, 2147483647u, {}, "taken as 2147483645"},
      {"ADD	#70000, W15", {70000}, 0, {}, nullptr},
      {"SUB	W15, #0x20000, W15", {-131072}, 0, {}, nullptr},
      {"ADD	#0xFFFFFFFFFF, W15", {2147483645}, 0, {}, "ADD #0xFFFFFFFFFF, W15 moves the stack"},
      {"LNK	#big", {}, 0, {}, nullptr},
      {"LNK	#12x", {}, 0, {}, nullptr},
      // "_" alone names no routine once its "_" is off: no call, no edge to an empty name.
      {"CALL	_", {}, 0, {}, nullptr},
      {"CALL	_, 0", {}, 0, {}, nullptr},
      {"RCALL	__Helper", {0}, 0, {"_Helper"}, nullptr},
  };
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.instruction);
    const CompiledCode code = ReadBlock(c.instruction);
    ASSERT_EQ(code.Routines.size(), 1u);
    const CompiledRoutine& block = code.Routines[0];
    std::vector<std::int32_t> deltas;
    for (const StackStep& step : block.Steps) deltas.push_back(step.Delta);
    EXPECT_EQ(deltas, c.deltas);
    EXPECT_EQ(block.FrameBytes, c.frame);
    EXPECT_EQ(block.Calls, c.calls);
    if (c.warning == nullptr) {
      EXPECT_EQ(code.Warnings, std::vector<std::string>{});
    } else {
      ASSERT_EQ(code.Warnings.size(), 1u);
      EXPECT_NE(code.Warnings[0].find(c.warning), std::string::npos) << code.Warnings[0];
    }
  }
}

TEST(CompiledStack, AHugeLiteralIsQuotedCutInItsWarning) {
  const CompiledCode code = ReadBlock("LNK	#" + std::string(100000, '9'));
  ASSERT_EQ(code.Warnings.size(), 1u);
  EXPECT_LT(code.Warnings[0].size(), 200u) << code.Warnings[0];
  EXPECT_NE(code.Warnings[0].find("..."), std::string::npos);
}

}  // namespace
}  // namespace vantrel
