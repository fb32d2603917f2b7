/*
 * Hands back an empty list of lines whatever the options say.
 */
#include "generator.h"

namespace vantrel::bench {

std::vector<std::string> GenerateListing(const GeneratorOptions& options) {
  std::vector<std::string> lines;
  (void)options;
  return lines;
}

}  // namespace vantrel::bench
