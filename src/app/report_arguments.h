#pragma once
// The report's command line: its options, their rules, and the request they make. Usage errors
// are said here (exit 2), with the arguments' control characters escaped.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "content/report_content.h"

namespace vantrel {

struct ReportOptions {
  std::vector<std::string> files;
  std::string hideFile;
  std::vector<std::string> globals;
  std::string format = "text";
  bool withSource = false;
  bool calls = false;
  bool check = false;
  bool memory = false;
  std::string deviceFile;
  bool project = false;
  bool compiled = false;
  bool summary = false;
  std::vector<std::string> diff;
  std::vector<std::string> failIfGrows;
  bool allowOtherProject = false;
};

struct ParsedArguments {
  // Set when the run ends here: 0 after --help or --version, 2 for a usage error.
  std::optional<int> exit;
  ReportOptions options;
};

// The options of argv, checked against one another; what --help and --version print goes to
// out, usage errors to err.
ParsedArguments ParseReportArguments(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);

// What the report reads and works out for these options (the HTML page always holds the call
// depth and the memory).
ReportRequest RequestOf(const ReportOptions& options);

}  // namespace vantrel
