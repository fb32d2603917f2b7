// vantrel-report --diff: two builds of the example project, as listings, as JSON reports, as
// a JSON report of an older run, and mixed; the gate on growth; inputs that are no report.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff/build_snapshot.h"
#include "project_fixture.h"
#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LineDiff;
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempFolder;

fs::path DiffDir() { return fs::path(VANTREL_FIXTURES_DIR) / "diff"; }

ReportRun Diff(const std::string& oldFile, const std::string& newFile,
               std::vector<std::string> options = {}) {
  // The shipped device table, as a user's report reads it: data RAM told from registers.
  std::vector<std::string> args = {"--hide-file", "old/RamSizes_ToHide.txt",
                                   "--devices",   "../../../data/Devices.ini",
                                   "--diff",      oldFile,
                                   newFile};
  args.insert(args.end(), options.begin(), options.end());
  return RunReportIn(DiffDir(), args);
}

json DiffJson(const std::string& oldFile, const std::string& newFile) {
  const ReportRun run = Diff(oldFile, newFile, {"--format", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  return json::parse(run.out)["diff"];
}

TEST(ReportDiff, TwoListingsAsText) {
  const ReportRun run = Diff("old/Blinker.lst", "new/Blinker.lst");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string expected = ReadText(DiffDir() / "listings_diff.txt");
  EXPECT_EQ(run.out, expected) << LineDiff(run.out, expected);
}

// Every change the fixture makes, whichever kind of input each side is. Only two JSON reports
// know the eliminated locals.
TEST(ReportDiff, EachKindOfInputFindsTheSameChanges) {
  const json routineAdded = {{"module", "Motor"}, {"name", "Brake"}, {"size", 8}};
  const json routineRemoved = {{"module", "Motor"}, {"name", "Stop"}, {"size", 8}};
  const json routineGrown = {
      {"module", "Motor"}, {"name", "SetSpeed"}, {"oldSize", 16}, {"newSize", 20}, {"change", 4}};
  const json variableChanged = {
      {"owner", "Utils"}, {"name", "TickCount"}, {"oldSize", 2}, {"newSize", 4}, {"change", 2}};
  const json variableRemoved = {{"owner", "SetSpeed"}, {"name", "scaled"}, {"size", 2}};
  struct Case {
    const char* oldFile;
    const char* newFile;
    bool knowsEliminated;
  };
  for (const Case& c :
       {Case{"old/Blinker.lst", "new/Blinker.lst", false}, Case{"old.json", "new.json", true},
        Case{"old/Blinker.lst", "new.json", false}, Case{"old.json", "new/Blinker.lst", false},
        Case{"old_older_run.json", "new.json", true}}) {
    SCOPED_TRACE(std::string(c.oldFile) + " -> " + c.newFile);
    const json d = DiffJson(c.oldFile, c.newFile);
    EXPECT_EQ(d["routines"]["added"], json::array({routineAdded}));
    // The older run wrote no module for the ROM routines.
    json removed = routineRemoved;
    if (std::string(c.oldFile) == "old_older_run.json") removed["module"] = "";
    EXPECT_EQ(d["routines"]["removed"], json::array({removed}));
    EXPECT_EQ(d["routines"]["changed"], json::array({routineGrown}));
    EXPECT_EQ(d["variables"]["added"], json::array());
    EXPECT_EQ(d["variables"]["removed"], json::array({variableRemoved}));
    EXPECT_EQ(d["variables"]["changed"], json::array({variableChanged}));
    // Data RAM: the 3 bytes of registers (PRODL, STATUS) are not in it, except in the older run,
    // which counted every row (its distinct bytes worked out from the variables' addresses).
    if (std::string(c.oldFile) == "old_older_run.json") {
      EXPECT_EQ(d["totals"]["ramBytes"], json({{"old", 31}, {"new", 28}, {"change", -3}}));
      EXPECT_EQ(d["totals"]["ramDistinctBytes"], json({{"old", 31}, {"new", 26}, {"change", -5}}));
      EXPECT_NE(d["notes"].dump().find("RAM of old_older_run.json is every row"), std::string::npos)
          << d["notes"];
    } else {
      EXPECT_EQ(d["totals"]["ramBytes"], json({{"old", 28}, {"new", 28}, {"change", 0}}));
      EXPECT_EQ(d["totals"]["ramDistinctBytes"], json({{"old", 28}, {"new", 26}, {"change", -2}}));
    }
    EXPECT_EQ(d["totals"]["romBytes"], json({{"old", 120}, {"new", 124}, {"change", 4}}));
    EXPECT_EQ(d["totals"]["stackDepth"], json({{"old", 4}, {"new", 5}, {"change", 1}}));
    if (c.knowsEliminated) {
      EXPECT_EQ(d["eliminatedLocals"],
                json({{"became", {{{"routine", "SetSpeed"}, {"name", "scaled"}}}},
                      {"stoppedBeing", json::array()}}));
      // Only the older run's RAM note.
      EXPECT_EQ(d["notes"].size(), std::string(c.oldFile) == "old_older_run.json" ? 1u : 0u);
    } else {
      EXPECT_TRUE(d["eliminatedLocals"].is_null());
      ASSERT_EQ(d["notes"].size(), 1u);
      EXPECT_NE(d["notes"][0].get<std::string>().find("Eliminated locals are not compared"),
                std::string::npos);
    }
  }
}

TEST(ReportDiff, FailIfGrowsGatesOnlyTheNamedFigures) {
  struct Case {
    const char* oldFile;
    const char* newFile;
    std::vector<std::string> figures;
    int status;
    json grew;
  };
  const Case cases[] = {
      {"old.json", "new.json", {}, 0, json::array()},
      {"old.json", "new.json", {"stack"}, 3, {"stack"}},
      {"old.json", "new.json", {"rom", "ram"}, 3, {"rom"}},  // distinct RAM bytes shrank
      {"old.json", "new.json", {"ram"}, 0, json::array()},
      {"new.json", "old.json", {"ram", "rom", "stack"}, 3, {"ram"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--format", "json"};
    for (const std::string& f : c.figures) {
      options.push_back("--fail-if-grows");
      options.push_back(f);
    }
    const ReportRun run = Diff(c.oldFile, c.newFile, options);
    EXPECT_EQ(run.status, c.status) << c.oldFile << " " << ::testing::PrintToString(c.figures);
    EXPECT_EQ(json::parse(run.out)["diff"]["grew"], c.grew);
  }
}

TEST(ReportDiff, HtmlShowsTheChangesAsText) {
  const ReportRun run = Diff("old/Blinker.lst", "new.json", {"--format", "html"});
  EXPECT_EQ(run.status, 0);
  for (const char* part :
       {"<section id=\"totals\">", "<th>ROM bytes</th><td class=\"num\">120 &rarr; 124",
        "<section id=\"routines\">", "<th>Brake</th>", "<section id=\"variables\">",
        "<th>TickCount</th>"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(run.out.ends_with("</body></html>\n"));
}

// A side that cannot be read gets its reason and exit status 1, and nothing on the output.
TEST(ReportDiff, ASideThatCannotBeReadIsRefusedWithExitOne) {
  const ReportRun missing = Diff("old/Blinker.lst", "nowhere/Blinker.lst");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

TEST(ReportDiff, OptionsThatDoNotFitAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--fail-if-grows", "ram", "Blinker.ppj", "Motor.mpas"},
        std::vector<std::string>{"--diff", "a.lst", "b.lst", "--fail-if-grows", "heap"},
        std::vector<std::string>{"--diff", "a.lst"},
        std::vector<std::string>{"--diff", "a.lst", "b.lst", "Blinker.ppj", "Motor.mpas"},
        std::vector<std::string>{}}) {
    EXPECT_EQ(RunReportIn(DiffDir(), args).status, 2) << ::testing::PrintToString(args);
  }
}

TEST(ReportDiff, HelpDescribesTheOptions) {
  const ReportRun help = RunReportIn(DiffDir(), {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part :
       {"--diff", "--fail-if-grows", "ram|rom|stack", "html", "_callertable.txt"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

// --- Gates that a CI job relies on --------------------------------------------------------

// Whatever a side is, when it is no build the gate must not pass: exit 1 and the reason, never
// a diff against an empty build ("RAM 31 -> 0").
TEST(ReportDiff, WhatIsNoBuildIsRefusedWithExitOne) {
  TempFolder folder("vantrel_diff_gate");
  const std::string listing = ReadText(DiffDir() / "new" / "Blinker.lst");
  std::string random;
  for (int i = 0; i < 4096; ++i) random += static_cast<char>((i * 7919 + 13) % 251);
  const std::string notAListing = "not a compiler listing: ";
  const std::string notAReport = ": not a report written with --calls --memory: ";
  struct Case {
    const char* name;
    std::string bytes;
    std::string before, after;  // the message around the file's path
  };
  const std::string half = listing.substr(0, listing.find("//** Variables locations **"));
  const Case cases[] = {
      {"empty.lst", "", notAListing, ""},
      {"random.bin", random, notAListing, ""},
      {"README.md", ReadText(DiffDir() / "README.md"), notAListing, ""},
      // A listing cut before its sections, as a build stopped part way leaves it.
      {"cut.lst", listing.substr(0, 2000), notAListing, ""},
      // Only its routines section: the variables section is missing.
      {"half.lst", half, "",
       ": the listing ends at line " +
           std::to_string(std::count(half.begin(), half.end(), '\n')) +
           " before its variables section: it looks cut short (is the build still writing it?)"},
      {"array.json", "[1,2,3]", notAListing, ""},
      {"odd.json", std::string("\xFF\xFE{\0}", 5), "", ": UTF-16 text of an odd number of bytes"},
      {"deep.json", "{\"a\": " + std::string(40, '[') + std::string(40, ']') + "}", "",
       notAReport + "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.name, c.bytes);
    for (const auto& [oldFile, newFile] : {std::pair<std::string, std::string>{"old.json", path},
                                           std::pair<std::string, std::string>{path, "new.json"}}) {
      const ReportRun run = Diff(oldFile, newFile, {"--fail-if-grows", "ram"});
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "vantrel-report: " + c.before + path + c.after + "\n");
    }
  }
}

// A report piped through a Windows shell is UTF-16 with a byte order mark; an editor may add a
// UTF-8 one. Each reads as the report itself.
TEST(ReportDiff, ByteOrderMarksAndUtf16ReadAsTheSameReport) {
  TempFolder folder("vantrel_diff_encoding");
  const std::string report = ReadText(DiffDir() / "new.json");
  const auto utf16 = [&report](bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : report) {  // the report's text is ASCII
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  const json plain = DiffJson("old.json", "new.json");
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"bom.json", "\xEF\xBB\xBF" + report},
        std::pair<std::string, std::string>{"le.json", utf16(true)},
        std::pair<std::string, std::string>{"be.json", utf16(false)}}) {
    SCOPED_TRACE(name);
    json d = DiffJson("old.json", folder.Write(name, bytes));
    d["new"]["file"] = "new.json";
    EXPECT_EQ(d, plain);
  }
}

// Builds of another project or device are not compared unless asked for: a CI job that
// points at the wrong folder must fail, not report a shrink.
TEST(ReportDiff, AnotherProjectOrDeviceIsRefusedUnlessAllowed) {
  TempFolder folder("vantrel_diff_other");
  const std::string report = ReadText(DiffDir() / "new.json");
  const auto replaced = [&report](const std::string& from, const std::string& to) {
    std::string text = report;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string whose;  // how the refusal names the new side
  };
  const Case cases[] = {
      {"device.json", replaced("\"P18F45K22\"", "\"P16F877A\""),
       "project Blinker.ppj, device P16F877A"},
      {"project.json", replaced("\"Blinker.ppj\"", "\"Other.mpppi\""),
       "project Other.mpppi, device P18F45K22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.name, c.bytes);
    for (const std::string& oldFile : {std::string("old.json"), std::string("old/Blinker.lst")}) {
      const ReportRun refused = Diff(oldFile, path);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, "vantrel-report: " + oldFile +
                                 " is a build of project Blinker.ppj, device P18F45K22; " + path +
                                 " of " + c.whose +
                                 ": give --allow-other-project to compare them all the same\n");
      const ReportRun allowed = Diff(oldFile, path, {"--allow-other-project"});
      EXPECT_EQ(allowed.status, 0) << allowed.err;
      EXPECT_NE(allowed.out.find("Totals (old -> new)"), std::string::npos);
    }
  }
  // The same project by another extension, or another letter case, is the same project.
  const std::string renamed =
      folder.Write("renamed.json", replaced("\"Blinker.ppj\"", "\"BLINKER.mpppi\""));
  EXPECT_EQ(Diff("old.json", renamed).status, 0);
  EXPECT_EQ(RunReportIn(DiffDir(), {"--allow-other-project", "Blinker.ppj", "Motor.mpas"}).status,
            2);
}

// The compiler names the caller table after the project file, whose extension depends on the
// IDE: each build's table is found beside its listing whichever it is.
TEST(ReportDiff, EachListingFindsItsCallerTableWhateverTheProjectExtension) {
  for (const char* extension : {".mpppi", ".mppds", ".ppj"}) {
    SCOPED_TRACE(extension);
    TempFolder folder("vantrel_diff_extension");
    for (const char* side : {"old", "new"}) {
      fs::create_directories(folder.Root() / side);
      for (const char* file : {"Blinker.lst", "RamSizes_ToHide.txt"}) {
        fs::copy_file(DiffDir() / side / file, folder.Root() / side / file);
      }
      fs::copy_file(DiffDir() / side / "Blinker.ppj",
                    folder.Root() / side / (std::string("Blinker") + extension));
      fs::copy_file(
          DiffDir() / side / "Blinker.ppj_callertable.txt",
          folder.Root() / side / (std::string("Blinker") + extension + "_callertable.txt"));
      EXPECT_EQ(ProjectFileOfListing(folder.Path(std::string(side) + "/Blinker.lst")),
                folder.Path(std::string(side) + "/Blinker" + extension));
    }
    const ReportRun run =
        RunReportIn(folder.Root(), {"--hide-file", "old/RamSizes_ToHide.txt", "--format", "json",
                                    "--diff", "old/Blinker.lst", "new/Blinker.lst"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["diff"]["totals"]["stackDepth"],
              json({{"old", 4}, {"new", 5}, {"change", 1}}));
  }
}

// A 16-bit part keeps its stack in RAM: the diff compares the worst case's bytes too, and a
// stack that needs more bytes fails the gate though its depth stayed.
TEST(ReportDiff, AStackInRamIsComparedInBytes) {
  TempFolder folder("vantrel_diff_bytes");
  folder.CopyFrom(fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader");
  // Relative paths: on Windows an absolute POSIX path would be taken for an option.
  folder.Write("Devices.ini", ReadText(fs::path(VANTREL_SOURCE_DIR) / "data" / "Devices.ini"));
  const ReportRun report =
      RunReportIn(folder.Root(), {"--format", "json", "--calls", "--memory", "--devices",
                                  "Devices.ini", "Bootloader30F.ppj", "Bootloader30F.mpas"});
  ASSERT_EQ(report.status, 0) << report.err;
  json grown = json::parse(report.out);
  ASSERT_EQ(grown["callGraph"]["worstCase"]["bytes"], 52);
  grown["callGraph"]["worstCase"]["bytes"] = 62;
  folder.Write("old.json", report.out);
  folder.Write("new.json", grown.dump());
  const ReportRun diff =
      RunReportIn(folder.Root(), {"--diff", "old.json", "new.json", "--fail-if-grows", "stack"});
  EXPECT_EQ(diff.status, 3) << diff.err;
  EXPECT_NE(diff.out.find("  Worst-case stack depth: 7 -> 7 (0)\n"
                          "  Worst-case stack bytes (stack in RAM): 52 -> 62 (+10)\n"),
            std::string::npos)
      << diff.out;
  const ReportRun asJson =
      RunReportIn(folder.Root(), {"--diff", "old.json", "new.json", "--format", "json"});
  EXPECT_EQ(json::parse(asJson.out)["diff"]["totals"]["stackBytes"],
            json({{"old", 52}, {"new", 62}, {"change", 10}}));
  // Two listings of it: the bytes come from the code, the same on both sides.
  const ReportRun listings =
      RunReportIn(folder.Root(),
                  {"--diff", "Bootloader30F.lst", "Bootloader30F.lst", "--devices", "Devices.ini"});
  EXPECT_NE(listings.out.find("  Worst-case stack bytes (stack in RAM): 52 -> 52 (0)\n"),
            std::string::npos)
      << listings.out << listings.err;
}

// The constants section's rows are compared as the variables are, by owner and name: a longer
// application name in the bootloader's program memory is a constant with a new size, in
// listings and in the JSON reports made of them.
TEST(ReportDiff, AConstantOfTheConstantsSectionIsComparedByNameAndSize) {
  TempFolder folder("vantrel_diff_constants");
  folder.CopyFrom(fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader");
  folder.Write("Devices.ini", ReadText(fs::path(VANTREL_SOURCE_DIR) / "data" / "Devices.ini"));
  std::string text = ReadText(folder.Root() / "Bootloader30F.lst");
  const std::string row = "0x7732      [19]    _USER_BOOTLOADER_APP_NAME";
  const std::size_t at = text.find(row);
  ASSERT_NE(at, std::string::npos);
  // The new build in a folder of its own, its caller table and project file as they were.
  fs::create_directories(folder.Root() / "new");
  fs::copy(fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader", folder.Root() / "new");
  text.replace(at, row.size(), "0x7732      [23]    _USER_BOOTLOADER_APP_NAME");
  folder.Write("new/Bootloader30F.lst", text);
  // Relative paths: on Windows an absolute POSIX path would be taken for an option.
  const ReportRun listings = RunReportIn(
      folder.Root(),
      {"--diff", "Bootloader30F.lst", "new/Bootloader30F.lst", "--devices", "Devices.ini"});
  ASSERT_EQ(listings.status, 0) << listings.err;
  EXPECT_NE(listings.out.find("Variables with a new size\n"
                              "  _Global__: USER_BOOTLOADER_APP_NAME: 19 -> 23 bytes (+4)\n"),
            std::string::npos)
      << listings.out;
}

}  // namespace
}  // namespace vantrel
