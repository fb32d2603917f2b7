// vantrel-report --format html: the page's sections, its escaping of every name that comes from
// a file, and the page after a failed reload.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "app/report_html.h"
#include "project_fixture.h"
#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::ExampleDir;
using testing::kShippedDevices;
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempProject;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ReportRun RunHtml(const fs::path& folder, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {
      "--format", "html", "--hide-file", "RamSizes_ToHide.txt", "--devices", kShippedDevices};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("Blinker.ppj");
  args.push_back("Motor.mpas");
  return RunReportIn(folder, args);
}

bool Has(const std::string& page, const std::string& part) {
  return page.find(part) != std::string::npos;
}

// The page is whole and self-contained: every section, nothing fetched, no script.
TEST(ReportHtml, ExampleHasEverySectionAndNeedsNothingElse) {
  const ReportRun run = RunHtml(ExampleDir(), {"--global", "MotorSpeed"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string& page = run.out;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(page.ends_with("</body></html>\n"));
  for (const char* part :
       {"<section id=\"header\">", "<th>Device</th><td>P18F45K22</td>", "<section id=\"calls\">",
        "deepest: main &gt; Ramp &gt; SetSpeed &gt; Clamp",
        "<th>main</th><td class=\"num\">3 / 31</td>", "<section id=\"memory\">",
        "<h3>Data RAM by module (variables of no routine)</h3>", "<h3>ROM by routine (bytes)</h3>",
        "<section id=\"routines\">", "<summary>SetSpeed <small>",
        "<h4>Eliminated Local Vars of Routine</h4>", "<section id=\"globals\">",
        "Routines using Global Identifier &quot;MotorSpeed&quot;",
        "class=\"bar\"><span class=\"fill\" style=\"width:100%\">"}) {
    EXPECT_TRUE(Has(page, part)) << part;
  }
  for (const char* outside : {"<script", "<link", "http://", "https://", "src=", "@import"}) {
    EXPECT_FALSE(Has(page, outside)) << outside;
  }
  EXPECT_FALSE(Has(page, "id=\"failure\""));
}

// Names come from the files: a routine, a device or a searched global that looks like markup
// is shown as text.
TEST(ReportHtml, EveryNameFromAFileIsEscaped) {
  const TempProject project(ExampleDir());
  const std::string hostile = "<script>alert(1)</script>";
  project.Write(
      "Blinker.ppj_callertable.txt",
      ReplaceAll(ReadText(project.Root() / "Blinker.ppj_callertable.txt"), "Clamp", hostile));
  project.Write("Blinker.ppj", ReplaceAll(ReadText(project.Root() / "Blinker.ppj"), "P18F45K22",
                                          "P18F45K22\"&'<b>"));
  const ReportRun run = RunHtml(project.Root(), {"--global", "<img src=x onerror=alert(2)>"});
  const std::string& page = run.out;
  EXPECT_FALSE(Has(page, "<script")) << page;
  EXPECT_FALSE(Has(page, "<img")) << page;
  EXPECT_FALSE(Has(page, "<b>")) << page;
  EXPECT_TRUE(Has(page, "SetSpeed &gt; &lt;script&gt;alert(1)&lt;/script&gt;")) << page;
  EXPECT_TRUE(Has(page, "P18F45K22&quot;&amp;&#39;&lt;b&gt;")) << page;
  EXPECT_TRUE(Has(page, "&quot;&lt;img src=x onerror=alert(2)&gt;&quot;")) << page;
}

// A failed reload still writes the whole page: the failure, then what could be read.
TEST(ReportHtml, FailedReloadShowsTheFailureAndWhatIsKnown) {
  const TempProject project(ExampleDir());
  project.Remove("Motor.mpas");
  const ReportRun run = RunHtml(project.Root());
  EXPECT_EQ(run.status, 1);
  const std::string& page = run.out;
  EXPECT_TRUE(page.ends_with("</body></html>\n"));
  EXPECT_TRUE(Has(page, "<p class=\"error\" id=\"failure\">The reload failed: ")) << page;
  // The caller table and the listing are still there, so the calls are known.
  EXPECT_TRUE(Has(page, "<section id=\"calls\"><h2>Call depth</h2>\n")) << page;
  EXPECT_FALSE(Has(page, "No call graph")) << page;
  // The listing is still there, so the memory is known.
  EXPECT_TRUE(Has(page, "<th>data RAM</th><td>28 of 1,536 B (2%), 28 B summed; compiler work "
                        "cells 4 B</td>"))
      << page;
  EXPECT_FALSE(Has(page, "<section id=\"routines\">"));
}

// With --project the page adds the units and the users of each searched global across them.
TEST(ReportHtml, ProjectAddsTheUnitsAndTheUsersAcrossThem) {
  const ReportRun run = RunHtml(ExampleDir(), {"--project", "--global", "TickCount"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string& page = run.out;
  for (const char* part :
       {"<section id=\"project\"><h2>The whole project</h2>", "<td>Motor.mpas</td><td>unit</td>",
        "Routines of the project using Global Identifier &quot;TickCount&quot;", "<li>Blinker.",
        "<h4>Globals used by no routine of the project</h4>"}) {
    EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
  }
  EXPECT_TRUE(page.ends_with("</body></html>\n"));
}

// A bar's width is the share of the largest value, whole percent rounded down; totals near the
// top of 64 bits (a hostile listing's sums) must not wrap the product and draw a wrong width.
TEST(ReportHtml, BarWidthsAreSharesWithoutOverflow) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t value, max;
    const char* width;
  };
  for (const Case& c : {Case{0, 0, "0%"}, Case{5, 0, "0%"}, Case{1, 3, "33%"}, Case{3, 3, "100%"},
                        Case{7, 3, "100%"}, Case{kTop / 2, kTop, "49%"}, Case{kTop, kTop, "100%"},
                        Case{kTop - 1, kTop, "99%"},
                        // 1.9e17 * 100 wraps in 64 bits to a small number.
                        Case{190'000'000'000'000'000, 200'000'000'000'000'000, "95%"}}) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
    EXPECT_TRUE(Has(HtmlBar(c.value, c.max), std::string("width:") + c.width + "\""));
  }
}

}  // namespace
}  // namespace vantrel
