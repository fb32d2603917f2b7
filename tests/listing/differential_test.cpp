// The indexed analysis against the plain reference, on listings whose names are made to
// collide: every table must come out the same, failures included.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"
#include "support/errors.h"
#include "testing/generator.h"
#include "testing/literal_reference.h"

namespace vantrel {
namespace {

using testing_listing::DumpTables;

// A small fixed-seed generator for the test's own choices (hidden names, faults).
struct Choice {
  // Starts as the seed and advances with each draw. Helpers take the Choice by reference and so
  // share one sequence: an extra draw in one changes what all later ones get.
  std::uint64_t state;
  std::uint32_t Below(std::uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Gives 0 to bound - 1; bound must not be 0. The high bits are used because the low ones
    // repeat quickly: multiplier and increment are both odd, so the lowest bit of state merely
    // alternates.
    return static_cast<std::uint32_t>((state >> 33) % bound);
  }
};

std::string ToggleSomeCase(std::string text, Choice& choice) {
  for (char& c : text) {
    // Plain char may be signed, and bytes from 0xC0 up would then be negative and miss the ranges
    // below.
    const auto byte = static_cast<unsigned char>(c);
    if (choice.Below(2) == 0) continue;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
      c = static_cast<char>(byte - 32);
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
      c = static_cast<char>(byte + 32);
    }
  }
  return text;
}

// Names of the variables section's lines, some of them in another case, to hide.
StringList HiddenNames(const std::vector<std::string>& lines, Choice& choice) {
  StringList hidden;
  for (const std::string& line : lines) {
    const std::size_t close = line.find(']');
    // Rows are recognised by their brackets, not by their section, so a routine's row with a size
    // in brackets can be picked too.
    if (line.find('[') == std::string::npos || close == std::string::npos) continue;
    if (choice.Below(12) != 0) continue;
    hidden.Add(ToggleSomeCase(Trim(line.substr(close + 1)), choice));
  }
  return hidden;
}

// One line that makes the analysis fail somewhere, put at a random place.
void InsertFault(std::vector<std::string>& lines, Choice& choice) {
  // Whether a fault is noticed depends on where it lands, so the test asks for a minimum of
  // failures, not one per fault.
  static const std::vector<std::string> kFaults = {std::string(260, ' ') + "[1] far",
                                                   "0 [" + std::string(260, '1') + "] far",
                                                   "0 [abc] junk",
                                                   "zz [1] junk",
                                                   std::string(65536, 'x'),
                                                   ";" + std::string(300, 'm') + ".mpas,1 :: x",
                                                   "0 [2147483648] big"};
  const std::string& fault = kFaults[choice.Below(static_cast<std::uint32_t>(kFaults.size()))];
  // The bound is size + 1, so the fault may also go after the last line, and the bound is never 0.
  lines.insert(lines.begin() + choice.Below(static_cast<std::uint32_t>(lines.size() + 1)), fault);
}

// An empty message means that no VantrelError was thrown.
struct Outcome {
  std::string message;
  std::string tables;
};

template <class Analyse>
Outcome RunAnalysis(const std::vector<std::string>& lines, const StringList& hidden,
                    Analyse analyse) {
  AnalysisModel model;
  model.ListingLines = StringList(lines);
  model.HideList = hidden;
  Outcome outcome;
  try {
    analyse(model);
  } catch (const VantrelError& error) {
    outcome.message = error.what();
  }
  // Taken after a failure as well, so the two analyses must also leave the same partly filled
  // tables behind.
  outcome.tables = DumpTables(model);
  return outcome;
}

// How often the interesting outcomes occurred, so that the comparison is known not to be empty.
struct Coverage {
  // The first five count table rows over all listings; hiddenLists and failures count listings.
  long routineWithModule = 0, withRoutine = 0, moduleOnly = 0, global = 0, unknown = 0,
       hiddenLists = 0, failures = 0;
};

// Classifies by the reference's result on a new model, so the counts do not rest on the analysis
// under test.
void Count(const std::vector<std::string>& lines, const StringList& hidden, Coverage& coverage) {
  AnalysisModel model;
  model.ListingLines = StringList(lines);
  model.HideList = hidden;
  try {
    literal::AnalyseListing(model);
  } catch (const VantrelError&) {
    ++coverage.failures;
    // A failed listing adds to no other counter, not even hiddenLists.
    return;
  }
  for (const ProcedureItem& r : model.Listing.RoutineTable)
    coverage.routineWithModule += !r.Module.empty();
  for (const VariableItem& v : model.Listing.VariableTable) {
    if (v.Module == kGlobalModule && v.Routine.empty()) {
      ++coverage.global;
    } else if (v.Module == kUnknownModule && v.Routine.empty()) {
      ++coverage.unknown;
    } else if (!v.Routine.empty()) {
      ++coverage.withRoutine;
    } else {
      ++coverage.moduleOnly;
    }
  }
  coverage.hiddenLists += hidden.Empty() ? 0 : 1;
}

TEST(Differential, TangledListingsGiveTheSameTables) {
  Coverage coverage;
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    testing::GeneratorOptions options;
    options.tangled = true;
    options.seed = seed;
    // The differing moduli vary the sizes independently. Seed 100 gives 4 units, 20 routines, 120
    // variables and 120 code lines.
    options.units = 2 + seed % 7;
    options.routines = 10 + seed % 90;
    options.variables = 20 + (seed * 7) % 200;
    options.codeLines = 20 + (seed * 13) % 300;
    std::vector<std::string> lines = testing::GenerateListing(options);
    Choice choice{seed};
    // Names are picked before the fault goes in, so the fault's own text is never hidden. Seeds
    // divisible by 15 get both steps.
    const StringList hidden = seed % 3 == 0 ? HiddenNames(lines, choice) : StringList();
    if (seed % 5 == 0) InsertFault(lines, choice);

    const Outcome fast = RunAnalysis(lines, hidden, [](AnalysisModel& m) {
      AnalyseListing(m.ListingLines, m.HideList, m.Listing);
    });
    const Outcome reference =
        RunAnalysis(lines, hidden, [](AnalysisModel& m) { literal::AnalyseListing(m); });
    ASSERT_EQ(fast.message, reference.message) << "seed " << seed;
    ASSERT_EQ(fast.tables, reference.tables) << "seed " << seed;
    Count(lines, hidden, coverage);
  }
  // These floors make the test fail if the generator stops producing one of the kinds, where the
  // comparison alone would still pass.
  EXPECT_GT(coverage.routineWithModule, 1000);
  EXPECT_GT(coverage.withRoutine, 1000);
  EXPECT_GT(coverage.moduleOnly, 1000);
  EXPECT_GT(coverage.global, 1000);
  EXPECT_GT(coverage.unknown, 1000);
  EXPECT_GT(coverage.hiddenLists, 100);
  EXPECT_GT(coverage.failures, 20);
}

TEST(Differential, RealisticListingsGiveTheSameTables) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    testing::GeneratorOptions options;
    options.seed = seed;
    options.units = 1 + seed * 3;
    options.routines = 50 + seed * 20;
    options.variables = 100 + seed * 30;
    options.codeLines = 2000;
    const std::vector<std::string> lines = testing::GenerateListing(options);
    const Outcome fast = RunAnalysis(lines, StringList(), [](AnalysisModel& m) {
      AnalyseListing(m.ListingLines, m.HideList, m.Listing);
    });
    const Outcome reference =
        RunAnalysis(lines, StringList(), [](AnalysisModel& m) { literal::AnalyseListing(m); });
    // No fault is inserted here, so success itself is required, not just agreement with the
    // reference.
    ASSERT_EQ(fast.message, "") << "seed " << seed;
    ASSERT_EQ(fast.tables, reference.tables) << "seed " << seed;
  }
}

// Ownership alone, on tables no listing would give: modules and routines drawn from the same few
// pieces, routines with and without a leading "_", equal lengths everywhere.
TEST(Differential, OwnershipOnDrawnTables) {
  // The empty piece and "_" yield leading, trailing and doubled underscores: "" then "a" gives
  // "_a". "a_b" as one piece equals "a" and "b" joined, so a name can split in several ways.
  const std::vector<std::string> pieces = {"a", "b", "A", "ab", "AB", "_a", "a_b", "A_B", "", "_"};
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    Choice choice{seed};
    const auto draw = [&](std::uint32_t maxParts) {
      std::string name;
      const std::uint32_t parts = 1 + choice.Below(maxParts);
      for (std::uint32_t p = 0; p < parts; ++p) {
        if (p > 0) name += "_";
        name += pieces[choice.Below(static_cast<std::uint32_t>(pieces.size()))];
      }
      return name;
    };
    AnalysisModel model;
    // n is drawn once, in the loop's initialiser; drawn in the condition it would change on each
    // pass.
    for (std::uint32_t i = 0, n = choice.Below(12); i < n; ++i) {
      AddModule(model.Listing.ModuleList, draw(2));
    }
    for (std::uint32_t i = 0, n = choice.Below(30); i < n; ++i) {
      // Braces evaluate their items left to right, so the module or name drawn first is the same
      // with every compiler.
      model.Listing.RoutineTable.push_back({draw(2), draw(1)});
    }
    for (std::uint32_t i = 0, n = 1 + choice.Below(60); i < n; ++i) {
      // Up to five parts leave room for a module, a routine and a rest. Both owner fields start
      // empty for ResolveOwnership to fill.
      model.Listing.VariableTable.push_back({draw(5), 1, 0, "", ""});
    }
    // Copied before either call, because ResolveOwnership writes its result into the tables it
    // reads.
    AnalysisModel reference = model;
    ResolveOwnership(model.Listing);
    literal::ResolveOwnership(reference);
    ASSERT_EQ(DumpTables(model), DumpTables(reference)) << "seed " << seed;
  }
}

TEST(Generator, SameSeedSameListing) {
  for (const bool tangled : {false, true}) {
    testing::GeneratorOptions options;
    options.tangled = tangled;
    options.seed = 42;
    EXPECT_EQ(testing::GenerateListing(options), testing::GenerateListing(options));
    const auto first = testing::GenerateListing(options);
    options.seed = 43;
    // Without this, a generator that ignored its seed would pass the check above.
    EXPECT_NE(testing::GenerateListing(options), first);
  }
}

TEST(Generator, RealisticListingHasTheRequestedSize) {
  testing::GeneratorOptions options;
  options.routines = 300;
  options.variables = 700;
  options.codeLines = 5000;
  options.units = 12;
  AnalysisModel model;
  model.ListingLines = StringList(testing::GenerateListing(options));
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  EXPECT_EQ(model.Listing.RoutineTable.size(), 300u);
  EXPECT_EQ(model.Listing.VariableTable.size(), 700u);
  // Headers and other extra lines may vary, so any total within 100 of 6020 passes, while the
  // table sizes above must match exactly.
  EXPECT_NEAR(static_cast<double>(model.ListingLines.Count()), 5000 + 300 + 700 + 20, 100);
  EXPECT_EQ(model.Listing.ModuleList.size(), 4u + 12u);
  EXPECT_EQ(model.Listing.RoutineTable.back().Name, "main");
  EXPECT_EQ(model.Listing.RoutineTable.back().Module, "Project");
}

}  // namespace
}  // namespace vantrel
