#pragma once
// vantrel-report run in-process from a project's folder, and a readable diff of two outputs.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"

namespace vantrel::testing {

struct ReportRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the report with the given arguments from folder, so that relative paths stay as given.
inline ReportRun RunReportIn(const std::filesystem::path& folder, std::vector<std::string> args) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  args.insert(args.begin(), "vantrel-report");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ReportRun run;
  run.status = RunReport(static_cast<int>(argv.size()), argv.data(), out, err);
  std::filesystem::current_path(previous);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The device stack table the programs ship with.
inline const std::string kShippedStacks =
    std::string(VANTREL_SOURCE_DIR) + "/data/DeviceStacks.ini";

// The lines that differ, each as "line N:\n  - expected\n  + actual\n"; empty when equal.
inline std::string LineDiff(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string diff;
  std::string la;
  std::string le;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreE = static_cast<bool>(std::getline(e, le));
    if (!moreA && !moreE) break;
    if (!moreA) la = "<end>";
    if (!moreE) le = "<end>";
    if (la != le) diff += "line " + std::to_string(line) + ":\n  - " + le + "\n  + " + la + "\n";
  }
  return diff;
}

}  // namespace vantrel::testing
