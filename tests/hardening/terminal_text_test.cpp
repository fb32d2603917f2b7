// Text output reaches a terminal: bytes of the input files that are control characters must not
// set its title, clear its screen or move its cursor. Each name a file can carry is shown with
// its control characters as "\xNN"; JSON and HTML escape them by their own rules.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "hardening_support.h"

namespace vantrel::hardening {
namespace {

// Sets the window title, rings the bell and clears the screen.
const std::string kAttack = "X\x1b]0;TITLE\x07\x1b[2JY";
const std::string kAttackShown = "X\\x1b]0;TITLE\\x07\\x1b[2JY";

// The bytes a terminal acts on: C0 but the line feed, DEL, and C1 in UTF-8.
std::string ControlBytesIn(const std::string& text) {
  std::string found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if ((c < 0x20 && c != '\n') || c == 0x7F || c1) found += std::to_string(c) + " at " +
                                                             std::to_string(i) + "; ";
  }
  return found;
}

struct Case {
  const char* name;
  std::function<void(ScratchProject&)> plant;
  std::vector<std::string> options;
  std::string shown;  // how the planted name appears
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"caller table name",
       [](ScratchProject& p) {
         p.Write("P.ppj_callertable.txt", "main\r\n\tMotor_Start\r\n\t" + kAttack + "\r\n");
       },
       {"--calls"},
       kAttackShown},
      {"[FILES] entry",
       [](ScratchProject& p) {
         p.Write("P.ppj", "[DEVICE]\r\nName=P18F45K22\r\n[FILES]\r\nCount=1\r\nFile0=" + kAttack +
                              ".mpas\r\n");
       },
       {"--project"},
       kAttackShown + ".mpas"},
      {"device name",
       [](ScratchProject& p) { p.Write("P.ppj", "[DEVICE]\r\nName=" + kAttack + "\r\n"); },
       {"--calls", "--memory"},
       kAttackShown},
      {"C1 control in UTF-8 device name",
       [](ScratchProject& p) { p.Write("P.ppj", "[DEVICE]\r\nName=P\xC2\x9B" "2J\r\n"); },
       {},
       "P\\x9b2J"},
      {"C1 control as a Latin-1 byte",
       [](ScratchProject& p) { p.Write("P.ppj", "[DEVICE]\r\nName=P\x9B" "2J\xE9\r\n"); },
       {},
       "P\\x9b2J\xC3\xA9"},
      {"listing names",
       [](ScratchProject& p) {
         Listing listing;
         listing.routines.push_back("0x0010      [2]    Motor_" + kAttack);
         listing.variables.push_back("0x0031      [1]    " + kAttack);
         p.Write("P.lst", listing.Text());
       },
       {"--memory"},
       kAttackShown},
  };
  return cases;
}

class TerminalText : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalText, ControlBytesOfTheFilesAreShownEscaped) {
  const Case& c = GetParam();
  ScratchProject project;
  c.plant(project);
  std::vector<std::string> args = {"--hide-file", project.Path("none.txt")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(project.Project());
  args.push_back(project.Path("Motor.mpas"));
  const ReportRun run = RunReportWith(args);
  EXPECT_EQ(ControlBytesIn(run.out), "");
  EXPECT_EQ(ControlBytesIn(run.err), "");
  EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Hardening, TerminalText, ::testing::ValuesIn(Cases()),
                         [](const auto& param) {
                           std::string name;
                           for (const char ch : std::string(param.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// The diff's text shows the names of both builds the same way.
TEST(TerminalTextDiff, NamesOfTheBuildsAreShownEscaped) {
  ScratchProject project;
  Listing listing;
  listing.routines.push_back("0x0010      [2]    Motor_" + kAttack);
  const std::string changed = project.Write("P2.lst", listing.Text());
  project.Write("P2.ppj", "[DEVICE]\r\nName=P18F45K22\r\n");
  const ReportRun run = RunReportWith({"--hide-file", project.Path("none.txt"),
                                       "--allow-other-project", "--diff", project.Path("P.lst"),
                                       changed});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ControlBytesIn(run.out), "");
  EXPECT_NE(run.out.find(kAttackShown), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vantrel::hardening
