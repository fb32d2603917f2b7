#pragma once
// Synthetic projects of a given size, for benchmarks, tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::bench {

struct GeneratorOptions {
  std::uint32_t routines = 1000;
  std::uint32_t variables = 1000;
  std::uint32_t codeLines = 10000;
  std::uint32_t units = 4;
  std::uint32_t seed = 1;
};

// The lines of a listing with a code part (labels, markers, instructions) and both sections.
std::vector<std::string> GenerateListing(const GeneratorOptions& options);

}  // namespace vantrel::bench
