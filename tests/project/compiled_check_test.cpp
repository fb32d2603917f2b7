// Each routine's source analysis held against its compiled code: the core's comparison, and
// the report's --compiled and --project on a project whose source and code disagree.

#include "analysis/compiled_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two blocks named Init, in two modules, and one that only a helper label gives.
CompiledCode Code() {
  CompiledCode code;
  CompiledRoutine motor;
  motor.Label = "Motor_Init";
  motor.Name = "Init";
  motor.Module = "Motor";
  motor.Calls = {"PWM1_Init", "Div_8X8_U"};
  motor.Globals = {"MotorSpeed", "STATUS", "?lstr1"};
  motor.FirstLine = SourceMark{"Motor.mpas", 28};
  motor.LastLine = SourceMark{"Motor.mpas", 40};
  code.Routines.push_back(motor);
  CompiledRoutine utils = motor;
  utils.Label = "Utils_Init";
  utils.Module = "Utils";
  utils.Calls = {};
  utils.Globals = {"TickCount"};
  utils.FirstLine = SourceMark{"Other.mpas", 3};
  utils.LastLine = SourceMark{"Other.mpas", 9};
  code.Routines.push_back(utils);
  CompiledRoutine lone;
  lone.Label = "Lone";
  lone.Name = "Lone";
  code.Routines.push_back(lone);
  code.BuildIndex();
  return code;
}

struct CheckCase {
  const char* what;
  std::string unit, routine;
  std::vector<std::string> globals, calls;
  std::optional<std::uint32_t> compiled;
  NameDifference compiledOnly, sourceOnly;
};

class CompiledCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CompiledCheckTest, ComparesBothSides) {
  const CheckCase& c = GetParam();
  NameSet<Latin1Fold> setApart;
  InsertName(setApart, "STATUS");
  const CompiledCheck check =
      CheckCompiledRoutine(Code(), c.unit, c.routine, c.globals, c.calls, setApart);
  EXPECT_EQ(check.Compiled, c.compiled);
  EXPECT_EQ(check.CompiledOnly, c.compiledOnly);
  EXPECT_EQ(check.SourceOnly, c.sourceOnly);
}

const CheckCase kCases[] = {
    {"names compare ignoring case; a register set apart is on neither side; a string constant "
     "the source cannot name stays",
     "motor",
     "INIT",
     {"motorspeed", "MaxSpeed"},
     {"pwm1_init", "Clamp"},
     0,
     {{"?lstr1"}, {"Div_8X8_U"}},
     {{"MaxSpeed"}, {"Clamp"}}},
    {"the block of the unit's own module, not the first of the name",
     "Utils",
     "Init",
     {"TickCount"},
     {},
     1,
     {},
     {}},
    {"a name in no module of the unit: the only block of that name",
     "Main",
     "lone",
     {},
     {},
     2,
     {},
     {}},
    {"two blocks of the name, neither in the unit: no block, nothing compared",
     "Blinker",
     "Init",
     {"X"},
     {},
     std::nullopt,
     {},
     {}},
    {"no block at all", "Motor", "Gone", {"X"}, {"Y"}, std::nullopt, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompiledCheckTest, ::testing::ValuesIn(kCases));

TEST(CompiledCheckSpan, TheCodeReachingPastTheSourceSpanDiffers) {
  const CompiledCode code = Code();
  CompiledCheck check = CheckCompiledRoutine(
      code, "Motor", "Init", {"MotorSpeed", "STATUS", "?lstr1"}, {"PWM1_Init", "Div_8X8_U"}, {});
  check.SourceFirstLine = 27;
  EXPECT_EQ(check.CodeFirstLine(code), 28u);
  EXPECT_EQ(check.CodeLastLine(code), 40u);
  // No end known on the source's side: nothing to hold the code against.
  EXPECT_FALSE(check.Differs(code));
  check.SourceLastLine = 40;
  EXPECT_FALSE(check.Differs(code));
  check.SourceLastLine = 33;
  EXPECT_TRUE(check.SpanDiffers(code));
  EXPECT_TRUE(check.Differs(code));
  // Markers of another file (an included or inlined routine) give no span of this unit.
  const CompiledCheck other = CheckCompiledRoutine(code, "Utils", "Init", {"TickCount"}, {}, {});
  EXPECT_FALSE(other.CodeFirstLine(code));
  EXPECT_FALSE(other.Differs(code));
}

TEST(CompiledCheckRules, TheDefaultSetsApartRegistersAndCompilerCells) {
  const struct {
    VariableItem variable;
    bool apart;
  } cases[] = {
      {{"STATUS", 1, 3, kUnknownModule, ""}, true},  // a register: no module
      {{"R12", 1, 0x2C, kUnknownModule, ""}, true},  // a work cell
      {{"R2D2", 1, 0x40, "Robot", ""}, false},       // a variable that begins with R
      {{"__Lib_System_Temp", 1, 0x15, kGlobalModule, ""}, true},
      {{"?lstr1", 6, 0x1E, "Motor", ""}, false},  // shown: the cross-check must show it
      {{"Flags", 1, 0x28, kGlobalModule, ""}, false},
      {{"TickCount", 2, 0x18, "Utils", ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SetApartByDefault(c.variable), c.apart) << c.variable.Name;
}

const fs::path kProbe = fs::path(VANTREL_FIXTURES_DIR) / "project" / "Probe";

// Each disagreement of the fixture on its line: the counter the directive line hides, the
// typed constant folded into a literal, the division helper only the code calls.
TEST(ReportCompiled, TextShowsEachRoutineThatDiffers) {
  const testing::ReportRun run =
      testing::RunReportIn(kProbe, {"--compiled", "Probe.ppj", "Probe.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::size_t at = run.out.find("\nCompiled code against the source");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(testing::LineDiff(run.out.substr(at + 1),
                              "Compiled code against the source (4 blocks in the code part, 3 "
                              "routines checked)\n"
                              "  Probe.main: compiled only: calls Div_8X8_U\n"
                              "  Probe.Clip: source only: globals scale\n"
                              "  Probe.Sample: compiled only: globals dbg_count\n"),
            "");
}

TEST(ReportCompiled, JsonHoldsEveryRoutineAndProjectImpliesIt) {
  const testing::ReportRun unit =
      testing::RunReportIn(kProbe, {"--compiled", "--format", "json", "Probe.ppj", "Probe.mpas"});
  const testing::ReportRun project =
      testing::RunReportIn(kProbe, {"--project", "--format", "json", "Probe.ppj"});
  ASSERT_EQ(unit.status, 0) << unit.err;
  ASSERT_EQ(project.status, 0) << project.err;
  const json compiled = json::parse(unit.out).at("compiled");
  // The unit's three routines are the project's: both ways give the same check.
  EXPECT_EQ(json::parse(project.out).at("compiled"), compiled);
  EXPECT_EQ(compiled.at("blocks"), 4);
  // The unit's routines in its own order: main, Clip, Sample.
  ASSERT_EQ(compiled.at("routines").size(), 3u);
  const json& sample = compiled.at("routines").at(2);
  EXPECT_EQ(sample.at("unit"), "Probe");
  EXPECT_EQ(sample.at("name"), "Sample");
  EXPECT_EQ(sample.at("label"), "Probe_Sample");
  EXPECT_EQ(sample.at("globals"), json::parse(R"(["dbg_count", "level"])"));
  EXPECT_EQ(sample.at("calls"), json::array());
  EXPECT_EQ(sample.at("frameBytes"), 0);
  EXPECT_EQ(sample.at("pushWords"), 0);
  EXPECT_EQ(sample.at("firstLine"), json::parse(R"({"file": "Probe.mpas", "line": 13})"));
  EXPECT_EQ(sample.at("lastLine"), json::parse(R"({"file": "Probe.mpas", "line": 16})"));
  EXPECT_EQ(sample.at("compiledOnly"), json::parse(R"({"globals": ["dbg_count"], "calls": []})"));
  EXPECT_EQ(sample.at("sourceOnly"), json::parse(R"({"globals": [], "calls": []})"));
  EXPECT_EQ(sample.at("sourceLines"), json::parse(R"({"first": 12, "last": null})"));
  EXPECT_EQ(sample.at("differs"), true);
  // The lines marked in a block are the unit's: main's block has no "end." marker of its own.
  EXPECT_EQ(compiled.at("routines").at(0).at("lastLine").at("line"), 29);
  // Without --compiled or --project the report keeps its shape.
  const testing::ReportRun plain =
      testing::RunReportIn(kProbe, {"--format", "json", "Probe.ppj", "Probe.mpas"});
  EXPECT_FALSE(json::parse(plain.out).contains("compiled"));
}

TEST(ReportCompiled, UnusedGlobalsCountTheCompiledCode) {
  const testing::ReportRun run =
      testing::RunReportIn(kProbe, {"--project", "--format", "json", "Probe.ppj"});
  const json project = json::parse(run.out).at("project");
  // dbg_count: only the code names it; it is used all the same. STATUS and R0 are set apart.
  EXPECT_EQ(project.at("unusedGlobals"), json::array());
  EXPECT_EQ(project.at("setApartGlobals"), json::parse(R"(["R0", "STATUS"])"));
}

}  // namespace
}  // namespace vantrel
