/*
 * Checks the step that reads the routines section and then scans the code part to give routines
 * their modules. The tests call ReadRoutineSection alone, without the variables or the rest of the
 * analysis, and compare the routine table and the module list as text. One group of cases varies
 * the section's data lines, the other the labels and source markers in the code. AddModule, which
 * keeps the module list free of exact duplicates, has a test of its own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"

namespace vantrel {
namespace {

using testing_listing::DumpModules;
using testing_listing::DumpRoutines;
using testing_listing::ModelOf;

// These four head the module list as soon as a routines section exists, even one without data
// lines. Modules found in the code follow them.
const std::string kPseudoModules = "_Unknown__\n_Global__\n_All__\n_All__without_Unknown\n";

// The code part, then the routines section with the given data lines.
std::vector<std::string> Listing(std::vector<std::string> code, std::vector<std::string> data) {
  // The code must stand before the header, since the label scan works on the lines ahead of the
  // section's data.
  std::vector<std::string> lines = std::move(code);
  lines.emplace_back(kRoutinesHeader);
  // This line and the rule below fill the two places between header and data. Without them the
  // first two routines would be skipped.
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//------------------------------");
  for (std::string& line : data) lines.push_back(std::move(line));
  return lines;
}

struct RoutineCase {
  const char* what;
  std::vector<std::string> lines;
  // In table order, which is the order of the data lines and not alphabetical.
  std::string routines;  // "Name | Module" a line
  // In the order the code part first names them, after the four fixed entries.
  std::string modules;   // one a line
};

class RoutineStepTest : public ::testing::TestWithParam<RoutineCase> {};

// The model starts with empty tables, so the cases without a section expect two empty dumps, not
// even the fixed module entries.
TEST_P(RoutineStepTest, BuildsRoutineTableAndModuleList) {
  AnalysisModel model = ModelOf(GetParam().lines);
  ReadRoutineSection(model.ListingLines, model.Listing);
  EXPECT_EQ(DumpRoutines(model), GetParam().routines);
  EXPECT_EQ(DumpModules(model), GetParam().modules);
}

std::string CaseName(const ::testing::TestParamInfo<RoutineCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // Keeps the generated test name to characters GoogleTest accepts; the cast avoids passing
    // isalnum a negative value, for which it is undefined.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// The name is the trimmed text after the first closing bracket, so "0x10 ] [4] Late" yields "[4]
// Late" and "0100 [4]" yields a row with an empty name. The long name has 257 characters and must
// survive whole, with just its trailing blanks removed. A header alone on the last line gives no
// module entries, whereas a header followed by its two title lines does, though neither has data.
INSTANTIATE_TEST_SUITE_P(
    DataLines, RoutineStepTest,
    ::testing::Values(
        RoutineCase{"no routines section", {"Motor_Start:", ";Motor.mpas,25 :: begin"}, "", ""},
        RoutineCase{"single header line", {std::string(kRoutinesHeader)}, "", ""},
        RoutineCase{"section without data lines", Listing({}, {}), "", kPseudoModules},
        RoutineCase{"name after the bracket, trimmed",
                    Listing({}, {"0100 [4]    Motor_Start   ", "0100 [4]", "Motor_Start",
                                 "zz [?] Motor_Start", "0x10 ] [4] Late"}),
                    "Motor_Start | \n | \nMotor_Start | \n[4] Late | \n", kPseudoModules},
        // Earlier versions cut it at 255 characters, after which no label matched it.
        RoutineCase{"a name of any length kept whole",
                    Listing({}, {"0100 [4] " + std::string(250, 'a') + "bbbbbcc  "}),
                    std::string(250, 'a') + "bbbbbcc | \n", kPseudoModules},
        RoutineCase{"duplicates each get an entry", Listing({}, {"0 [1] Twice", "0 [1] Twice"}),
                    "Twice | \nTwice | \n", kPseudoModules}),
    CaseName);

// A label is a trimmed line ending in a colon that starts with neither L_ nor a semicolon. The
// module is the text between the marker's first character and its extension, tried as .mpas, .c,
// .mbas: in "Uart.mbas,3 :: a.count" the .c of .count wins. The module and an underscore are then
// cut from the name, case-sensitively. Labels are looked up by the names as first read, so
// Motor_Motor_x is found twice and shrinks to Motor_x, then x. One marker serves one label:
// Motor_Stop gets none after Motor_Start.
INSTANTIATE_TEST_SUITE_P(
    LabelScan, RoutineStepTest,
    ::testing::Values(
        RoutineCase{"label and marker",
                    Listing({"Motor_Start:", ";Motor.mpas,25 :: begin",
                             "_main:", ";Project.mpas,12 :: begin"},
                            {"0100 [4] Motor_Start", "0200 [4] _main"}),
                    "Start | Motor\nmain | Project\n", kPseudoModules + "Motor\nProject\n"},
        RoutineCase{"label lookup ignores case, Latin-1 included",
                    Listing({"  MOTOR_START:\t", ";Motor.mpas,25 :: begin",
                             "\xC9T_x:", ";\xC9T.mpas,1 :: x"},
                            {"0100 [4] Motor_Start", "0 [1] \xE9t_x"}),
                    "Start | Motor\n\xE9t_x | \xC9T\n", kPseudoModules + "Motor\n\xC9T\n"},
        RoutineCase{"not label lines",
                    Listing({"L_Motor_Start:", ";Motor.mpas,1 :: a", ";Motor_Start:",
                             ";Motor.mpas,2 :: b", "Motor_Start", ";Motor.mpas,3 :: c"},
                            {"0100 [4] Motor_Start"}),
                    "Motor_Start | \n", kPseudoModules},
        RoutineCase{"prefix test is case-sensitive",
                    Listing({"motor_Start:", ";Motor.mpas,25 :: begin"}, {"0100 [4] motor_Start"}),
                    "motor_Start | Motor\n", kPseudoModules + "Motor\n"},
        RoutineCase{"library routine keeps its name",
                    Listing({"PWM1_Init:", ";__Lib_PWM_c2.mpas,12 :: begin"}, {"0 [6] PWM1_Init"}),
                    "PWM1_Init | __Lib_PWM_c2\n", kPseudoModules + "__Lib_PWM_c2\n"},
        RoutineCase{"two labels before one marker",
                    Listing({"Motor_Start:", "Motor_Stop:", ";Motor.mpas,25 :: begin"},
                            {"0 [4] Motor_Start", "0 [4] Motor_Stop"}),
                    "Start | Motor\nMotor_Stop | \n", kPseudoModules + "Motor\n"},
        RoutineCase{"blank after the semicolon and a cut at .count",
                    Listing({"Motor_Start:", "; Motor.mpas,3 :: x := 1;",
                             "Uart_Send:", ";Uart.mbas,3 :: a.count = 1"},
                            {"0 [4] Motor_Start", "0 [4] Uart_Send"}),
                    "Start | Motor\nUart_Send | Uart.mbas,3 :: a\n",
                    kPseudoModules + "Motor\nUart.mbas,3 :: a\n"},
        RoutineCase{
            ".mpas before .c, .c before .mbas",
            Listing({"a:", ";x.c.mpas,1 :: y", "b:", ";y.mbas,1 :: q.c", "c:", ";z.mbas,1 :: q"},
                    {"0 [1] a", "0 [1] b", "0 [1] c"}),
            "a | x.c\nb | y.mbas,1 :: q\nc | z\n", kPseudoModules + "x.c\ny.mbas,1 :: q\nz\n"},
        RoutineCase{"empty module from a bare extension",
                    Listing({"_Tick:", ";.mpas,4 :: begin"}, {"0 [1] _Tick"}), "Tick | \n",
                    kPseudoModules + "\n"},
        RoutineCase{"one module once, modules differing in case twice",
                    Listing({"Motor_A:", ";Motor.mpas,1 :: a", "Motor_B:", ";Motor.mpas,2 :: b",
                             "MOTOR_C:", ";MOTOR.mpas,3 :: c"},
                            {"0 [1] Motor_A", "0 [1] Motor_B", "0 [1] MOTOR_C"}),
                    "A | Motor\nB | Motor\nC | MOTOR\n", kPseudoModules + "Motor\nMOTOR\n"},
        RoutineCase{"label without a marker keeps no module",
                    Listing({"Motor_Start:", ";Motor.mpas,1 :: x", "Uart_Send:", "\tMOVF R0",
                             "Motor_Stop:"},
                            {"0 [1] Motor_Start", "0 [1] Uart_Send", "0 [1] Motor_Stop"}),
                    "Start | Motor\nUart_Send | \nMotor_Stop | \n", kPseudoModules + "Motor\n"},
        RoutineCase{"a label met twice is rewritten twice",
                    Listing({"Motor_Motor_x:", ";Motor.mpas,1 :: a",
                             "Motor_Motor_x:", ";Motor.mpas,2 :: b"},
                            {"0 [1] Motor_Motor_x"}),
                    "x | Motor\n", kPseudoModules + "Motor\n"},
        RoutineCase{"the first data line is still searched for the marker",
                    Listing({"A.c:"}, {"0x0 [4] A.c", "0x4 [4] B"}), "A.c | x0 [4] A\nB | \n",
                    kPseudoModules + "x0 [4] A\n"},
        RoutineCase{"labels out of the section's order",
                    Listing({"Pwm_C:", ";Pwm.mpas,1 :: c", "Motor_A:", ";Motor.mpas,1 :: a",
                             "Uart_B:", ";Uart.mpas,1 :: b"},
                            {"0 [1] Motor_A", "0 [1] Uart_B", "0 [1] Pwm_C"}),
                    "A | Motor\nB | Uart\nC | Pwm\n", kPseudoModules + "Pwm\nMotor\nUart\n"},
        // After Motor_A the next entry is MOTOR_b, equal to the label ignoring case, but the
        // label names the first such entry, Motor_B.
        RoutineCase{"a label names the first entry equal ignoring case, not the next one",
                    Listing({"Motor_A:", ";Motor.mpas,1 :: a", "motor_b:", ";Uart.mpas,2 :: b"},
                            {"0 [1] Motor_B", "0 [1] Motor_A", "0 [1] MOTOR_b"}),
                    "Motor_B | Uart\nA | Motor\nMOTOR_b | \n", kPseudoModules + "Motor\nUart\n"},
        RoutineCase{"unknown labels are passed over",
                    Listing({"Nobody:", ";Motor.mpas,1 :: a", "Motor_A:", ";Motor.mpas,2 :: b"},
                            {"0 [1] Motor_A"}),
                    "A | Motor\n", kPseudoModules + "Motor\n"}),
    CaseName);

// The comparison is exact, unlike the label lookup: MOTOR is kept beside Motor. An empty name
// counts as a name and is added once, so six calls leave four modules, in the order they first
// came.
TEST(AddModule, AppendsOnlyNamesNotYetThereExactly) {
  std::vector<ModuleItem> modules;
  for (const char* name : {"Motor", "MOTOR", "Motor", "", "", "Uart"}) AddModule(modules, name);
  EXPECT_EQ(modules, (std::vector<ModuleItem>{{"Motor"}, {"MOTOR"}, {""}, {"Uart"}}));
}

}  // namespace
}  // namespace vantrel
