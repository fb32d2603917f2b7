#include "listing/compiled_code.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"
#include "testing/generator.h"

namespace vantrel {
namespace {

using testing_listing::ModelOf;

// A listing: the code part, then both sections with the given data lines.
std::vector<std::string> Listing(std::vector<std::string> code,
                                 const std::vector<std::string>& routines,
                                 const std::vector<std::string>& variables) {
  std::vector<std::string> lines = std::move(code);
  lines.emplace_back("");
  lines.emplace_back(kRoutinesHeader);
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//----------------------------------------------");
  for (const std::string& line : routines) lines.push_back(line);
  lines.emplace_back(kVariablesHeader);
  lines.emplace_back("//ADDRESS    SIZE    VARIABLE");
  lines.emplace_back("//----------------------------------------------");
  for (const std::string& line : variables) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

std::string Mark(const std::optional<SourceMark>& mark) {
  return mark ? mark->File + "," + std::to_string(mark->Line) : "-";
}

// One block a paragraph: what the reader made of it, every field that is set.
std::string Dump(const CompiledCode& code) {
  std::ostringstream out;
  for (const CompiledRoutine& routine : code.Routines) {
    out << routine.Label << " @" << routine.LabelLine << " -> " << routine.Name;
    if (routine.RoutineIndex) out << " [row " << *routine.RoutineIndex << ", " << routine.Module << "]";
    out << "\n";
    if (!routine.Calls.empty()) out << "  calls: " << Joined(routine.Calls) << "\n";
    if (!routine.Globals.empty()) out << "  globals: " << Joined(routine.Globals) << "\n";
    if (routine.FrameBytes != 0 || routine.PushWords != 0) {
      out << "  frame " << routine.FrameBytes << ", pushes " << routine.PushWords << "\n";
    }
    if (!routine.Steps.empty()) {
      out << "  steps:";
      for (const StackStep& step : routine.Steps) {
        if (step.Call >= 0) {
          out << " call " << routine.Calls.at(static_cast<std::size_t>(step.Call));
        } else {
          out << " " << (step.Delta > 0 ? "+" : "") << step.Delta;
        }
      }
      out << "\n";
    }
    if (routine.FirstLine) out << "  lines " << Mark(routine.FirstLine) << " .. " << Mark(routine.LastLine) << "\n";
  }
  return out.str();
}

// The tables without what the analysis recorded of where it read them: the reader then finds
// the sections and resolves every variables line itself.
ListingTables WithoutOrigins(ListingTables tables) {
  tables.Origins = ListingOrigins{};
  return tables;
}

// Read whole and, to show that parts read side by side give the same blocks, in parts; and
// from tables that do not say where they were read, which must change nothing either.
CompiledCode Read(const std::vector<std::string>& lines, const StringList& hideList = {}) {
  AnalysisModel model = ModelOf(lines);
  model.HideList = hideList;
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  CompiledCode whole = ReadCompiledCode(model.ListingLines, model.Listing, 1);
  for (const unsigned parts : {2u, 3u, 7u}) {
    EXPECT_EQ(Dump(ReadCompiledCode(model.ListingLines, model.Listing, parts)), Dump(whole))
        << parts << " parts";
  }
  EXPECT_EQ(Dump(ReadCompiledCode(model.ListingLines, WithoutOrigins(model.Listing), 1)),
            Dump(whole))
      << "without origins";
  return whole;
}

struct CodeCase {
  const char* what;
  std::vector<std::string> lines;
  std::string expected;
};

class CompiledCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CompiledCodeTest, ReadsEachBlock) {
  EXPECT_EQ(Dump(Read(GetParam().lines)), GetParam().expected);
}

// The 8-bit cores: absolute CALLs and branches, operands with "+n", the address helpers of
// literal loads, bit positions.
const std::vector<std::string> kEightBitRoutines = {
    "0x0000      [40]    Thermo_DisplayLED",
    "0x0028      [12]    Thermo_Show",
    "0x0034      [6]    _main",
};
const std::vector<std::string> kEightBitVariables = {
    "0x0000      [1]    R0",
    "0x0020      [6]    Thermo_min_temp_string",
    "0x0026      [2]    Thermo_setpoint",
    "0x0028      [1]    _Flags",
    "0x0029      [1]    Thermo_DisplayLED_digit",
    "0x002A      [1]    FARG_DisplayLED_value",
    "0x0FD8      [1]    STATUS",
    "0x0F8A      [1]    LATB",
};

const CodeCase kCases[] = {
    {"8-bit block: operands taken apart, jumps are no calls, locals and parameters left out",
     Listing(
         {
             "; ASM code generated for the project Thermo",
             "Thermo_DisplayLED:",
             ";Thermo.mpas,373 :: 		begin",
             "0x0000	0x40EE		MOVF       FARG_DisplayLED_value+0, 0",
             "0x0002	0x0EF6		MOVLW      _Flags",
             "0x0004	0x0E00		MOVLW      hi_addr(Thermo_min_temp_string+0)",
             "0x0006	0x0E01		MOVLW      lo_addr(Thermo_min_temp_string+0)",
             "0x0008	0x6E02		MOVWF      Thermo_setpoint+1",
             "L_Thermo_DisplayLED0:",
             ";Thermo.mpas,545 :: 		min_temp_string[0] := 0;",
             "0x000A	0x8A8A		BSF        LATB+0, BitPos(LATB0_bit+0)",
             "0x000C	0xB4D8		BTFSC      STATUS+0, 2",
             "0x000E	0xD7FE		BRA        L_Thermo_DisplayLED0",
             "0x0010	0xEF00		GOTO       _Thermo_Show",
             "0x0012	0xEC00		CALL       _Thermo_Show, 0",
             "0x0014	0xEC00		CALL       _Thermo_Show, 0",
             "0x0016	0xEC00		CALL       _Div_8X8_U, 0",
             "0x0018	0x6E29		MOVWF      Thermo_DisplayLED_digit+0",
             ";Thermo.mpas,557 :: 		end;",
             "0x001A	0x0012		RETURN     0",
             "Thermo_Show:",
             ";Thermo.mpas,600 :: 		begin",
             "0x0028	0x0E00		MOVLW      0",
             "0x002A	0x0012		RETURN     0",
             "_main:",
             ";Thermo.mpas,700 :: 		begin",
             "0x0034	0xEC00		CALL       _Thermo_DisplayLED, 0",
             "0x0036	0xD7FE		BRA        $+0",
             "; end of _main",
         },
         kEightBitRoutines, kEightBitVariables),
     "Thermo_DisplayLED @2 -> DisplayLED [row 0, Thermo]\n"
     "  calls: Show Div_8X8_U\n"
     "  globals: Flags min_temp_string setpoint LATB STATUS\n"
     "  steps: call Show call Show call Div_8X8_U\n"
     "  lines Thermo.mpas,373 .. Thermo.mpas,557\n"
     "Thermo_Show @21 -> Show [row 1, Thermo]\n"
     "  lines Thermo.mpas,600 .. Thermo.mpas,600\n"
     "_main @25 -> main [row 2, Thermo]\n"
     "  calls: DisplayLED\n"
     "  steps: call DisplayLED\n"
     "  lines Thermo.mpas,700 .. Thermo.mpas,700\n"},

    {"16-bit block: the frame, pushes, stack pointer moves and calls in code order",
     Listing(
         {
             "bootloader_core_ReadInMessage:",
             ";bootloader_core.mpas,120 :: 		begin",
             "0x0400	0xFA0008  	LNK	#8",
             "0x0402	0x781F88  	PUSH	W8",
             "0x0404	0xBE9F8A  	PUSH.D	W10",
             "0x0406	0xFE8000  	PUSH.S	",
             "0x0408	0xB1006F  	SUB	#6, W15",
             "0x040A	0x07FFF8  	RCALL	_Get_Fosc_kHz",
             "0x040C	0x200000  	MOV	#lo_addr(_buf), W0",
             "0x040E	0x200001  	MOV	#hi_addr(_buf), W1",
             "0x0410	0x804000  	MOV	bootloader_core_rx_count+2, W0",
             "L_bootloader_core_ReadInMessage3:",
             "0x0412	0x02000C  	CALL0	_bootloader_core_Send",
             "0x0414	0xB0006F  	ADD	W15, #6, W15",
             ";bootloader_core.mpas,131 :: 		end;",
             "0x0416	0xFE8000  	POP.S	",
             "0x0418	0xBE054F  	POP.D	W10",
             "0x041A	0x78044F  	POP	W8",
             "0x041C	0xFA8000  	ULNK	",
             "0x041E	0x060000  	RETURN	",
             "; end of bootloader_core_ReadInMessage",
             "bootloader_core_Send:",
             ";bootloader_core.mpas,90 :: 		begin",
             "0x0420	0x060000  	RETURN	",
             "; end of bootloader_core_Send",
         },
         {"0x0400      [32]    bootloader_core_ReadInMessage",
          "0x0420      [2]    bootloader_core_Send",
          "0x0500      [20]    _Get_Fosc_kHz"},
         {"0x1000      [64]    _buf", "0x1040      [4]    bootloader_core_rx_count",
          "0x0000      [2]    W0"}),
     // _Get_Fosc_kHz has no block here, so the routine table keeps its name as the section
     // writes it.
     "bootloader_core_ReadInMessage @1 -> ReadInMessage [row 0, bootloader_core]\n"
     "  calls: _Get_Fosc_kHz Send\n"
     "  globals: buf W0 rx_count\n"
     "  frame 10, pushes 3\n"
     "  steps: +10 +2 +4 -6 call _Get_Fosc_kHz call Send +6 -4 -2 -10\n"
     "  lines bootloader_core.mpas,120 .. bootloader_core.mpas,131\n"
     "bootloader_core_Send @22 -> Send [row 1, bootloader_core]\n"
     "  lines bootloader_core.mpas,90 .. bootloader_core.mpas,90\n"},

    {"blocks: a label outside the routines section is a block of its own, lines outside blocks "
     "count for none",
     Listing(
         {
             "; ASM code generated for the project P",
             "0x0000	0x0000		CALL       _Lost, 0",
             ";P.mpas,1 :: 		begin",
             "_Div_16x16_U:",
             "0x0002	0x0000		MOVF       R0+0, 0",
             "L_Div_16x16_U1:",
             "0x0004	0x0000		RETURN     0",
             "P_Run:",
             ";P.mpas,5 :: 		begin",
             "0x0006	0x0000		CALL       _Div_16x16_U, 0",
             "; end of P_Run",
             "0x0008	0x0000		CALL       _Lost, 0",
             ";P.mpas,9 :: 		end.",
             "L_Orphan:",
             "0x000A	0x0000		CALL       _Lost, 0",
         },
         {"0x0006      [4]    P_Run"}, {"0x0000      [1]    R0"}),
     "_Div_16x16_U @4 -> Div_16x16_U\n"
     "  globals: R0\n"
     "P_Run @8 -> Run [row 0, P]\n"
     "  calls: Div_16x16_U\n"
     "  steps: call Div_16x16_U\n"
     "  lines P.mpas,5 .. P.mpas,5\n"},

    {"odd lines: comments, no markers, register calls, 8-bit PUSH without operand, symbolic "
     "immediates, a stack move past 16 bits (taken as written)",
     Listing(
         {
             "M_A:",
             ";M.mpas x :: no line number",
             ";M.mpas,12 no colons",
             ";,12 :: no file",
             "0x0000	0x0000		PUSH       ",
             "0x0002	0x0000		POP        ",
             "0x0004	0x0000		CALL       W4",
             "0x0006	0x0000		RCALL      #3",
             "0x0008	0x0000		LNK        #big",
             "0x000A	0x0000		SUB        #70000, W15",
             "0x000C	0x0000		SUB        #4, W14",
             "0x000E	0x0000		MOVWF      M_count+0 ; M_hidden in a comment",
             "0x0010	0x0000		CALL       _m_b",
             "0x0012	0x0000		CALL       _M_B",
             "0x0014	0x0000		MOVF       m_COUNT+0, 0",
             "M_B:",
             ";M.mpas,30 :: 		begin",
             "; end of M_A",
         },
         {"0x0000      [20]    M_A", "0x0014      [2]    M_B"},
         {"0x0000      [1]    M_count", "0x0001      [1]    M_hidden"}),
     // "m_COUNT" is no name of the variables section: the assembler writes each name as the
     // section does, and the compiler never changes its case.
     "M_A @1 -> A [row 0, M]\n"
     "  calls: B\n"
     "  globals: count\n"
     "  steps: -70000 call B call B\n"
     "M_B @16 -> B [row 1, M]\n"
     "  lines M.mpas,30 .. M.mpas,30\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, CompiledCodeTest, ::testing::ValuesIn(kCases));

TEST(CompiledCodeExampleTest, ReadsTheBundledExample) {
  AnalysisModel model;
  model.ListingLines.LoadFromFile(std::string(VANTREL_EXAMPLES_DIR) + "/Blinker/Blinker.lst");
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  const CompiledCode code = ReadCompiledCode(model.ListingLines, model.Listing);
  const std::string dump = Dump(code);
  // Every routine of the section has its block, named as the routine table names it.
  ASSERT_EQ(code.Routines.size(), model.Listing.RoutineTable.size());
  for (std::size_t i = 0; i < code.Routines.size(); ++i) {
    EXPECT_EQ(code.Routines[i].RoutineIndex, i) << code.Routines[i].Label;
    EXPECT_EQ(code.Routines[i].Name, model.Listing.RoutineTable[i].Name);
  }
  const std::optional<std::uint32_t> ramp = code.Find("RAMP");
  ASSERT_TRUE(ramp);
  const CompiledRoutine& routine = code.Routines[*ramp];
  EXPECT_EQ(routine.Calls, (std::vector<std::string>{"SetSpeed", "WaitTicks"}));
  // Ramp's own local "current" is no global.
  EXPECT_EQ(routine.Globals, (std::vector<std::string>{"MotorSpeed"}));
  EXPECT_FALSE(code.Find("Nothing"));
}

TEST(CompiledCodeTablesTest, HiddenVariablesAreNoGlobals) {
  const CompiledCode code = Read(
      Listing({"M_A:", ";M.mpas,1 :: begin", "0x0000	0x0000		MOVWF      M_count+0",
               "0x0002	0x0000		MOVWF      STATUS+0"},
              {"0x0000      [4]    M_A"}, {"0x0000      [1]    M_count", "0x0FD8      [1]    STATUS"}),
      StringList(std::vector<std::string>{"STATUS"}));
  ASSERT_EQ(code.Routines.size(), 1u);
  EXPECT_EQ(code.Routines[0].Globals, (std::vector<std::string>{"count"}));
}

// Lines the variable table leaves out (hidden, or of size 0) are resolved as any line is: one
// that resolves to a global of the table names that global.
TEST(CompiledCodeTablesTest, LinesLeftOutOfTheTableStillNameTheirGlobal) {
  const CompiledCode code = Read(
      Listing({"M_A:", ";M.mpas,1 :: begin", "0x0000	0x0000		MOVWF      M_count+0",
               "0x0002	0x0000		MOVWF      _count+0", "0x0004	0x0000		MOVWF      M_flag+0",
               "0x0006	0x0000		MOVWF      M_ghost+0"},
              {"0x0000      [4]    M_A"},
              {"0x0010      [0]    M_count", "0x0010      [2]    M_count", "0x0012      [1]    M_flag",
               "0x0013      [0]    M_ghost", "0x0014      [1]    M_flag"}),
      StringList(std::vector<std::string>{"M_FLAG"}));
  ASSERT_EQ(code.Routines.size(), 1u);
  // M_flag is hidden (both its lines); M_ghost has size 0 and no sized line to be a global of.
  EXPECT_EQ(code.Routines[0].Globals, (std::vector<std::string>{"count"}));
}

TEST(CompiledCodeTablesTest, WithoutTablesBlocksKeepTheirLabels) {
  const std::vector<std::string> lines =
      Listing({"M_A:", ";M.mpas,1 :: begin", "0x0000	0x0000		MOVWF      M_count+0",
               "0x0002	0x0000		CALL  _M_A, 0"},
              {"0x0000      [4]    M_A"}, {"0x0000      [1]    M_count"});
  const AnalysisModel model = ModelOf(lines);
  // No routine table to name them and no variable table to know the globals.
  EXPECT_EQ(Dump(ReadCompiledCode(model.ListingLines, ListingTables{})),
            "M_A @1 -> M_A\n  calls: M_A\n  steps: call M_A\n  lines M.mpas,1 .. M.mpas,1\n");
}

// A generated project of a thousand routines, whose blocks call one another and name globals
// and locals, read in parts cut at labels: every block as one reader makes it, and each routine
// found by its name. The tangled form has labels that differ from their routine in case and
// names that are both module and routine.
TEST(CompiledCodePartsTest, PartsReadAsOne) {
  for (const bool tangled : {false, true}) {
    testing::GeneratorOptions options;
    options.codeLines = 40000;
    options.tangled = tangled;
    AnalysisModel model = ModelOf(testing::GenerateListing(options));
    AnalyseListing(model.ListingLines, model.HideList, model.Listing);
    const CompiledCode whole = ReadCompiledCode(model.ListingLines, model.Listing, 1);
    ASSERT_GT(whole.Routines.size(), 100u);
    for (const unsigned parts : {2u, 5u, 64u}) {
      const CompiledCode split = ReadCompiledCode(model.ListingLines, model.Listing, parts);
      EXPECT_TRUE(split.Routines == whole.Routines) << parts << " parts, tangled " << tangled;
      for (const CompiledRoutine& routine : whole.Routines) {
        EXPECT_EQ(split.Find(routine.Name), whole.Find(routine.Name)) << routine.Name;
      }
    }
    const ListingTables bare = WithoutOrigins(model.Listing);
    EXPECT_TRUE(ReadCompiledCode(model.ListingLines, bare, 3).Routines == whole.Routines)
        << "without origins, tangled " << tangled;
  }
}

// A large index is built in two halves side by side: every routine is found, and of names equal
// ignoring case the first, as with a few routines; a copy finds them in its own routines.
TEST(CompiledCodeIndexTest, ManyRoutinesFindTheFirstOfEqualNames) {
  for (const std::size_t count : {std::size_t{10}, std::size_t{20000}}) {
    CompiledCode code;
    for (std::size_t i = 0; i < count; ++i) {
      code.Routines.emplace_back().Name = "Routine_" + std::to_string(i);
    }
    for (std::size_t i = 0; i < count; i += 7) {
      code.Routines.emplace_back().Name = "ROUTINE_" + std::to_string(i);  // found as the first
    }
    code.BuildIndex();
    const CompiledCode copy = code;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "routine_" + std::to_string(i);
      ASSERT_EQ(code.Find(name), i) << name;
      ASSERT_EQ(copy.Find(name), i) << name;
    }
    EXPECT_FALSE(code.Find("Routine_" + std::to_string(count)));
  }
}

TEST(CompiledCodeTablesTest, NoCodePartGivesNoRoutines) {
  EXPECT_TRUE(Read({}).Routines.empty());
  EXPECT_TRUE(Read(Listing({}, {"0x0000      [4]    M_A"}, {})).Routines.empty());
}

}  // namespace
}  // namespace vantrel
