/*
 * Calls the report's entry point with a built argument list and string streams in place of the
 * console, optionally from another working folder.
 */
#include "testing/report_runner.h"

#include <sstream>
#include <utility>

#include "app/report.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

ReportRun RunReportWith(std::vector<std::string> args) {
  args.insert(args.begin(), "vantrel-report");
  std::vector<const char*> argv;
  argv.reserve(args.size());
  // The pointers refer to the strings in args, which must not change from here until RunReport
  // returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ReportRun run;
  run.status = RunReport(static_cast<int>(argv.size()), argv.data(), out, err);
  run.out = std::move(out).str();
  run.err = std::move(err).str();
  return run;
}

namespace {

// Restores the previous folder on scope exit, also after an exception. The working folder belongs
// to the whole process, so concurrent runs would disturb each other.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

}  // namespace

ReportRun RunReportIn(const fs::path& folder, std::vector<std::string> args) {
  const WorkingFolder inFolder(folder);
  return RunReportWith(std::move(args));
}

}  // namespace vantrel::testing
