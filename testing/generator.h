#pragma once
// Synthetic projects of a given size, for benchmarks, tests and fuzz seeds. Everything is
// derived from the seed alone (no library distribution, no clock), so a seed names one listing
// on every platform.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::testing {

struct GeneratorOptions {
  std::uint32_t routines = 1000;    // data lines of the routines section
  std::uint32_t variables = 1000;   // accepted data lines of the variables section
  std::uint32_t codeLines = 10000;  // about this many lines before the routines section
  std::uint32_t units = 4;          // source files the routines come from
  std::uint32_t seed = 1;
  // Names built from a few letters (ASCII and Latin-1, both cases) and many "_", so that
  // module and routine prefixes collide, names are both module and routine, labels differ
  // from their routine in case, markers are cut at odd places, and numbers take every form
  // the parser accepts. For comparing implementations, not for timing.
  bool tangled = false;
};

// The listing of a large project that the benchmarks time: the most routines and variables the
// tables take (65,536 each) and a million code lines from 400 units.
GeneratorOptions LargestListingOptions();

// The lines of a listing with a code part (labels, markers, instructions) and both sections.
std::vector<std::string> GenerateListing(const GeneratorOptions& options);

// Joins lines with CR LF, as the compiler writes its listing.
std::string JoinListing(const std::vector<std::string>& lines);

// An expanded caller table of exactly lineCount lines (CR LF is added by JoinListing): "main"
// and an "Interrupt" root, each routine calling a few routines of the next layers (at most 16
// levels deep), the whole tree
// written out at every call site as the compiler does, so a routine appears many times. Names
// come from routineNames (or R0, R1, ... when it is empty); one in fifty calls names a routine
// the list lacks.
std::vector<std::string> GenerateCallerTable(std::uint32_t lineCount,
                                             const std::vector<std::string>& routineNames,
                                             std::uint32_t seed = 1);

}  // namespace vantrel::testing
