#include "app/report.h"

#include <ostream>

namespace vantrel {

int RunReport(int /*argc*/, const char* const* /*argv*/, std::ostream& /*out*/, std::ostream& err) {
  err << "vantrel-report: not built yet\n";
  return 2;
}

}  // namespace vantrel
