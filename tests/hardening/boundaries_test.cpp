// Every width the analysis holds a position or a count in, just inside and just beyond: inside
// the run completes, beyond it fails with the exact message, and the report still comes out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hardening_support.h"

namespace vantrel::hardening {
namespace {

std::string Repeat(std::size_t count, char c = 'x') { return std::string(count, c); }

// A data line whose "[" and "]" stand at the given 1-based positions (open < close), with a
// valid address and size.
std::string DataLine(std::size_t open, std::size_t close, const std::string& name) {
  std::string line = "0x30" + Repeat(open - 1 - 4, ' ') + "[";
  line += Repeat(close - open - 2, ' ') + "1]";
  return line + " " + name;
}

// "R0 [1] R0" ... : count routines without labels, so that none belongs to the unit.
std::vector<std::string> ManyDataLines(std::size_t count, const std::string& prefix) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    lines.push_back("0x10 [1] " + prefix + std::to_string(i));
  }
  return lines;
}

// A program with main, whose start the listing gives by the text after the marker's ",".
std::string MainListing(const std::string& startText) {
  Listing listing;
  listing.code = {"_main:", ";Prog.mpas," + startText + " :: begin", "0x0000 RETURN 0"};
  listing.routines = {"0x006C      [12]    _main"};
  listing.variables = {"0x0030      [2]    FLOC_main_Counter"};
  return listing.Text();
}

// The marker after "_main:" holds no "begin", so the start comes from the first later line that
// does: here the listing's last line, part of no section's data and beyond the label scan.
std::string MainListingStartingAt(const std::string& lastLine) {
  Listing listing;
  listing.code = {"_main:", ";Prog.mpas,1 :: x := 1", "0x0000 RETURN 0"};
  listing.routines = {"0x006C      [12]    _main"};
  listing.variables = {"0x0030      [2]    FLOC_main_Counter"};
  return listing.Text() + lastLine + "\r\n";
}

std::string Program(const std::vector<std::string>& body) {
  std::string text = "program Prog;\r\nbegin\r\n";
  for (const std::string& line : body) text += "  " + line + "\r\n";
  return text + "end.\r\n";
}

// The unit Motor with extra lines in its interface part, where no routine scan reads them.
std::string MotorUnitWithInterfaceLine(const std::string& line) {
  std::string unit = MotorUnit();
  const std::string marker = "interface\r\n";
  return unit.insert(unit.find(marker) + marker.size(), line + "\r\n");
}

std::string MotorUnitWithImplementationLine(const std::string& line) {
  std::string unit = MotorUnit();
  const std::string marker = "implementation\r\n";
  return unit.insert(unit.find(marker) + marker.size(), line + "\r\n");
}

std::vector<std::string> NestedBegins(std::size_t count) {
  std::vector<std::string> body(count, "begin");
  body.insert(body.end(), count, "end;");
  return body;
}

struct BoundaryCase {
  const char* name;
  std::function<void(ScratchProject&)> prepare;
  std::string unit;      // the unit file reported on
  std::string routine;   // empty: the outcome of the reload; else of that routine's analysis
  std::string expected;  // the failure's message; empty: completes
  std::function<void(const json&)> check = nullptr;  // more about a completed run
};

constexpr const char* kRange = "Range check error";
// The limits a user's listing can pass, named after the designed text.
const std::string kTooManyRoutines =
    std::string(kRange) + ": more than the 65,536 routines the routine table holds";
const std::string kTooManyVariables =
    std::string(kRange) + ": more than the 65,536 variables the variable table holds";
std::string CodeLineTooLong(const char* bytes) {
  return std::string(kRange) + ": a code line of " + bytes +
         " bytes, more than the 65,535 a line may hold";
}
constexpr const char* kOverflow = "Integer overflow";

void WithListing(ScratchProject& p, const std::function<void(Listing&)>& change) {
  Listing listing;
  change(listing);
  p.Write("P.lst", listing.Text());
}

std::size_t RowsOf(const json& report, const char* table) { return report[table].size(); }

const BoundaryCase kCases[] = {
    // The brackets of a data line are 8-bit positions, in both sections.
    {"RoutineOpenBracketAt256",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines.push_back(DataLine(256, 258, "Motor_Stop")); });
     },
     "Motor.mpas", "", kRange},
    {"RoutineCloseBracketAt256",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines.push_back(DataLine(250, 256, "Motor_Stop")); });
     },
     "Motor.mpas", "", kRange},
    {"RoutineBracketsAt254And255",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines.push_back(DataLine(253, 255, "Motor_Stop")); });
     },
     "Motor.mpas", "", "",
     [](const json& r) {
       ASSERT_EQ(RowsOf(r, "routineTable"), 2u);
       EXPECT_EQ(r["routineTable"][1]["name"], "Motor_Stop");
     }},
    {"RoutineLineWithOnlyACloseBracketBeyond255",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines.push_back(Repeat(299) + "]"); });
     },
     "Motor.mpas", "", kRange},
    {"CodeLineWithBracketsBeyond255IsNoDataLine",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code.push_back(Repeat(300) + "[1] x"); });
     },
     "Motor.mpas", "", ""},
    {"VariableOpenBracketAt256",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.variables.push_back(DataLine(256, 258, "Motor_v")); });
     },
     "Motor.mpas", "", kRange},
    {"VariableBracketsAt254And255",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.variables.push_back(DataLine(253, 255, "Motor_v")); });
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(RowsOf(r, "variableTable"), 2u); }},

    // The tables count their rows in 16 bits: 65536 rows fit, the 65537th does not.
    {"Routines65536",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines = ManyDataLines(65536, "R"); });
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(RowsOf(r, "routineTable"), 65536u); }},
    {"Routines65537",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.routines = ManyDataLines(65537, "R"); });
     },
     "Motor.mpas", "", kTooManyRoutines},
    {"Variables65536",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.variables = ManyDataLines(65536, "V"); });
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(RowsOf(r, "variableTable"), 65536u); }},
    {"Variables65537",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.variables = ManyDataLines(65537, "V"); });
     },
     "Motor.mpas", "", kTooManyVariables},
    {"Variables65537LinesOfWhichOneHasSizeZero",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) {
         l.variables = ManyDataLines(65537, "V");
         l.variables[40000] = "0x10 [0] Skipped";
       });
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(RowsOf(r, "variableTable"), 65536u); }},

    // The label scan holds a trimmed line's length in 16 bits.
    {"CodeLineOf65535Characters",
     [](ScratchProject& p) {
       WithListing(p,
                   [](Listing& l) { l.code.insert(l.code.begin(), "\t" + Repeat(65535) + "  "); });
     },
     "Motor.mpas", "", ""},
    {"CodeLineOf65536Characters",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code.insert(l.code.begin(), Repeat(65536)); });
     },
     "Motor.mpas", "", CodeLineTooLong("65,536")},
    {"LabelLineOf65536Characters",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code.insert(l.code.begin(), Repeat(65535) + ":"); });
     },
     "Motor.mpas", "", CodeLineTooLong("65,536")},
    {"LineOf65536CharactersBetweenLabelAndMarkerIsNotScanned",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code.insert(l.code.begin() + 1, Repeat(65536)); });
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["name"], "Start"); }},

    // The extension of a marker line is an 8-bit position of the line without its ";".
    {"MarkerExtensionAt255",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code[1] = ";" + Repeat(254, 'M') + ".mpas,10 :: begin"; });
     },
     "Motor.mpas", "", "",
     [](const json& r) { EXPECT_EQ(r["routineTable"][0]["module"], Repeat(254, 'M')); }},
    {"MarkerExtensionAt256",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code[1] = ";" + Repeat(255, 'M') + ".mpas,10 :: begin"; });
     },
     "Motor.mpas", "", kRange},
    {"MarkerWithEarlyMpasAndLateDotC",
     [](ScratchProject& p) {
       WithListing(p, [](Listing& l) { l.code[1] = ";Motor.mpas,10 :: " + Repeat(300) + ".c"; });
     },
     "Motor.mpas", "", "",
     [](const json& r) { EXPECT_EQ(r["routineTable"][0]["module"], "Motor"); }},

    // The start of main comes from the listing as a non-negative integer.
    {"MainStartHexadecimal",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing("$2"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", "",
     [](const json& r) {
       EXPECT_EQ(r["unitRoutines"][0]["name"], "main");
       EXPECT_EQ(r["unitRoutines"][0]["start"], 2);
     }},
    {"MainStartNegative",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing("-1"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", kRange},
    {"MainStartJunk",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing("12a"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", "'12a' is not a valid integer value"},
    {"MainStartEmpty",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing(""));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", "'' is not a valid integer value"},
    // The "," and "::" of main's start line are 16-bit positions.
    {"MainMarkerCommaAt65535",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListingStartingAt(Repeat(65534) + ",2 :: begin"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["start"], 2); }},
    {"MainMarkerCommaAt65536",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListingStartingAt(Repeat(65535) + ",2 :: begin"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", kRange},
    {"MainMarkerColonsAt65535OfTheTextAfterTheComma",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListingStartingAt(",2" + Repeat(65533, ' ') + ":: begin"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["start"], 2); }},
    {"MainMarkerColonsAt65536OfTheTextAfterTheComma",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListingStartingAt(",2" + Repeat(65534, ' ') + ":: begin"));
       p.Write("Prog.mpas", Program({"x := 1;"}));
     },
     "Prog.mpas", "", kRange},

    // Quoted literals: both quote positions are 16-bit values.
    {"QuotePairEndingAt65535",
     [](ScratchProject& p) {
       p.Write("Motor.mpas", MotorUnitWithInterfaceLine(Repeat(65532) + "'b'"));
     },
     "Motor.mpas", "", ""},
    {"ClosingQuoteAt65536",
     [](ScratchProject& p) {
       p.Write("Motor.mpas", MotorUnitWithInterfaceLine(Repeat(65533) + "'b'"));
     },
     "Motor.mpas", "", kRange},
    {"UnpairedQuoteAt65535",
     [](ScratchProject& p) {
       p.Write("Motor.mpas", MotorUnitWithInterfaceLine(Repeat(65534) + "'"));
     },
     "Motor.mpas", "", ""},
    {"QuoteAt65536",
     [](ScratchProject& p) {
       p.Write("Motor.mpas", MotorUnitWithInterfaceLine(Repeat(65535) + "'"));
     },
     "Motor.mpas", "", kRange},

    // Word positions and the cuts of a heading are 16-bit values.
    {"ForwardAt65535",
     [](ScratchProject& p) {
       p.Write("Motor.mpas",
               MotorUnitWithImplementationLine("procedure Start; " + Repeat(65516) + " forward;"));
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["start"], 9); }},
    {"ForwardAt65536",
     [](ScratchProject& p) {
       p.Write("Motor.mpas",
               MotorUnitWithImplementationLine("procedure Start; " + Repeat(65517) + " forward;"));
     },
     "Motor.mpas", "", kRange},
    {"HeadingParenthesisAt65536",
     [](ScratchProject& p) {
       p.Write("Motor.mpas",
               MotorUnitWithImplementationLine("procedure Start" + Repeat(65530) + "(a: byte);"));
     },
     "Motor.mpas", "", kRange},

    // Only a word that passes its tests has a position that must fit: an occurrence beyond
    // 65535 that fails them gives no position and no failure. Stripping "{}" out of "({}*"
    // joins a comment opener that survives into the normalised line.
    {"ProcedureInAJoinedCommentBeyond65535",
     [](ScratchProject& p) {
       p.Write("Motor.mpas",
               MotorUnitWithImplementationLine("({}* " + Repeat(65540) + " procedure *)"));
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["start"], 9); }},
    {"ProcedureAfterCodeBeyond65535",
     [](ScratchProject& p) {
       p.Write("Motor.mpas",
               MotorUnitWithImplementationLine("x := 1; " + Repeat(65540) + " procedure"));
     },
     "Motor.mpas", "", "", [](const json& r) { EXPECT_EQ(r["unitRoutines"][0]["start"], 9); }},
    {"VarLineWithBeginInACommentBeyond65535",
     [](ScratchProject& p) {
       std::string unit = MotorUnit();
       const std::string var = "var\r\n";
       unit.insert(unit.find(var) + var.size(),
                   "  j: byte; ({}* " + Repeat(65540) + " begin *)\r\n");
       p.Write("Motor.mpas", unit);
     },
     "Motor.mpas", "Start", "",
     [](const json& r) { EXPECT_EQ(r["routines"][0]["eliminatedLocals"], json::array({"j"})); }},

    // The routine analysis: identifier texts up to 65533 characters, begin levels up to 255.
    {"BodyLineOf65533Characters",
     [](ScratchProject& p) { p.Write("Motor.mpas", MotorUnit({Repeat(65533)})); }, "Motor.mpas",
     "Start", ""},
    {"BodyLineOf65534Characters",
     [](ScratchProject& p) { p.Write("Motor.mpas", MotorUnit({Repeat(65534)})); }, "Motor.mpas",
     "Start", kRange},
    {"VarSectionTextBeyond65533Characters",
     [](ScratchProject& p) {
       std::string unit = MotorUnit();
       const std::string var = "var\r\n";
       unit.insert(unit.find(var) + var.size(), "  " + Repeat(65535) + "\r\n");
       p.Write("Motor.mpas", unit);
     },
     "Motor.mpas", "Start", kRange},
    {"Nesting255Begins",
     [](ScratchProject& p) { p.Write("Motor.mpas", MotorUnit(NestedBegins(254))); }, "Motor.mpas",
     "Start", ""},
    {"Nesting256Begins",
     [](ScratchProject& p) { p.Write("Motor.mpas", MotorUnit(NestedBegins(255))); }, "Motor.mpas",
     "Start", kOverflow},
    {"MainNesting255Levels",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing("2"));
       p.Write("Prog.mpas", Program(NestedBegins(254)));
     },
     "Prog.mpas", "main", ""},
    {"MainNesting256Levels",
     [](ScratchProject& p) {
       p.Write("P.lst", MainListing("2"));
       p.Write("Prog.mpas", Program(NestedBegins(255)));
     },
     "Prog.mpas", "main", kOverflow},
};

class Boundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Boundary, FailsBeyondTheWidthWithItsMessageAndTheReportGoesOn) {
  const BoundaryCase& c = GetParam();
  ScratchProject project;
  c.prepare(project);
  std::string unit = c.unit;
  if (unit.empty()) {
    // The case wrote its own unit: the one .mpas file that is not Motor.mpas.
    for (const auto& entry : fs::directory_iterator(project.Root())) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".mpas" && name != "Motor.mpas") unit = name;
    }
  }
  const JsonReportRun run = project.Report(unit);
  if (c.routine.empty()) {
    EXPECT_EQ(ReloadError(run), c.expected);
    EXPECT_EQ(run.status, c.expected.empty() ? 0 : 1) << run.err;
  } else {
    ASSERT_EQ(ReloadError(run), "");
    EXPECT_EQ(RoutineError(run, c.routine), c.expected);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  if (c.check && !HasFailure()) c.check(run.document);
}

INSTANTIATE_TEST_SUITE_P(Hardening, Boundary, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What the user reads: the error box's text after the report, the place it failed before the
// period.
TEST(BoundaryText, TheFailureIsReportedWithThePeriodOfTheErrorBox) {
  ScratchProject project;
  WithListing(project, [](Listing& l) { l.routines.push_back(DataLine(256, 258, "Motor_Stop")); });
  const ReportRun run = RunReportWith(
      {"--hide-file", project.Path("none"), project.Project(), project.Path("Motor.mpas")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantrel-report: Range check error (P.lst, line 8).\n");
  EXPECT_NE(run.out.find("Message:           No procedures or Functions in this file"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace vantrel::hardening
