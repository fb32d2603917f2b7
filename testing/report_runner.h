#pragma once
// vantrel-report run in-process, with what it writes to its two streams and its exit status.

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::testing {

struct ReportRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The report with the given arguments (the program's name is added in front).
ReportRun RunReportWith(std::vector<std::string> args);

// The same from folder, so that relative paths stay as given; the working folder is back as it
// was afterwards, whatever the run did.
ReportRun RunReportIn(const std::filesystem::path& folder, std::vector<std::string> args);

}  // namespace vantrel::testing
