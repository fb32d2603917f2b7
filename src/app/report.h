#pragma once
// vantrel-report: the analysis of one unit in a terminal, as text or JSON.

#include <iosfwd>

namespace vantrel {

// Runs the report command; returns the exit status (0 reload completed, 1 reload failed or
// listing missing, 2 usage error, 3 a gate failed: --check, or --fail-if-grows of a diff).
int RunReport(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace vantrel
