#pragma once
// Hostile projects on disk and the report command run on them in-process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"

namespace vantrel::hardening {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("vantrel_hardening_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = fs::temp_directory_path() / name;
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(root_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << Path(name);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

struct ReportRun {
  int status = -1;
  std::string out;
  std::string err;
  json document;  // the parsed output of a JSON run
};

// vantrel-report with the given arguments, in-process: it must return, whatever the files hold.
inline ReportRun RunReportWith(std::vector<std::string> args) {
  args.insert(args.begin(), "vantrel-report");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ReportRun run;
  run.status = RunReport(static_cast<int>(argv.size()), argv.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The JSON report of one unit of a project; no hide file.
inline ReportRun RunJsonReport(const std::string& project, const std::string& unit) {
  ReportRun run =
      RunReportWith({"--format", "json", "--hide-file", project + ".no-hide-file", project, unit});
  run.document = json::parse(run.out);
  return run;
}

// The reload's failure message, or "" when it completed.
inline std::string ReloadError(const ReportRun& run) {
  return run.document["error"].is_null() ? std::string() : run.document["error"].get<std::string>();
}

// The analysis failure of one routine, or "" when it completed; "(not analysed)" when the
// report has no such routine.
inline std::string RoutineError(const ReportRun& run, const std::string& routine) {
  for (const json& r : run.document["routines"]) {
    if (r["name"] == routine)
      return r["error"].is_null() ? std::string() : r["error"].get<std::string>();
  }
  return "(not analysed)";
}

// --- Small listings -------------------------------------------------------------------------

inline const char* kRoutinesHeader = "//** Routines locations **";
inline const char* kVariablesHeader = "//** Variables locations **";

// A listing with a code part, a routines section and a variables section, CR LF line ends.
struct Listing {
  std::vector<std::string> code = {"Motor_Start:", ";Motor.mpas,10 :: begin",
                                   "0x0000\t0x0000\t\tRETURN 0"};
  std::vector<std::string> routines = {"0x0000      [4]    Motor_Start"};
  std::vector<std::string> variables = {"0x0030      [1]    Motor_Start_i"};

  std::string Text() const {
    std::string text;
    const auto add = [&text](const std::string& line) { text += line + "\r\n"; };
    for (const std::string& line : code) add(line);
    add(kRoutinesHeader);
    add("//ADDRESS    SIZE    PROCEDURE");
    add("//----------------------------------------------");
    for (const std::string& line : routines) add(line);
    add(kVariablesHeader);
    add("//ADDRESS    SIZE    VARIABLE");
    add("//----------------------------------------------");
    for (const std::string& line : variables) add(line);
    return text;
  }
};

// The unit Motor with one routine, Start, whose body lines are given.
inline std::string MotorUnit(const std::vector<std::string>& body = {"i := 1;"}) {
  std::string text =
      "unit Motor;\r\n\r\ninterface\r\n\r\nprocedure Start;\r\n\r\nimplementation\r\n\r\n"
      "procedure Start;\r\nvar\r\n  i: byte;\r\nbegin\r\n";
  for (const std::string& line : body) text += "  " + line + "\r\n";
  return text + "end;\r\n\r\nend.\r\n";
}

// A project folder: project file, caller table, listing and unit; Write replaces any of them.
class ScratchProject : public ScratchFolder {
 public:
  ScratchProject() {
    Write("P.ppj", "[DEVICE]\r\nName=P18F45K22\r\n");
    Write("P.ppj_callertable.txt", "main\r\n");
    Write("P.lst", Listing().Text());
    Write("Motor.mpas", MotorUnit());
  }
  std::string Project() const { return Path("P.ppj"); }
  ReportRun Report(const std::string& unit = "Motor.mpas") const {
    return RunJsonReport(Project(), Path(unit));
  }
};

}  // namespace vantrel::hardening
