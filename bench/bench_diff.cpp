// vantrel-report --diff of two builds of the largest listing (65,536 routines and variables
// each, a caller table beside each), against analysing the two listings alone (the floor: the
// diff reads and analyses both, then summarises and compares them).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_diff.h"
#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "support/string_list.h"
#include "testing/generator.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vantrel::StringList;

// Lines asked of the generator for each build's caller table, so the pair of builds carries
// 200,000 in all.
constexpr std::uint32_t kCallerTableLines = 100000;

// Two builds on disk, each "Build.lst" with "Build.ppj_callertable.txt" beside it; removed at
// exit.
class TwoBuilds {
 public:
  // Each seed drives both the listing and its caller table, and gets a folder of its own because
  // the two builds use the same file names.
  TwoBuilds() {
    for (const std::uint32_t seed : {1u, 2u}) {
      vantrel::testing::GeneratorOptions options = vantrel::testing::LargestListingOptions();
      options.seed = seed;
      const fs::path folder = root_.Root() / ("build" + std::to_string(seed));
      fs::create_directories(folder);
      const std::vector<std::string> lines = vantrel::testing::GenerateListing(options);
      // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
      // file before a benchmark opens it. Binary mode keeps the line ends exactly as JoinListing
      // wrote them.
      std::ofstream(folder / "Build.lst", std::ios::binary) << vantrel::testing::JoinListing(lines);
      vantrel::AnalysisModel model;
      model.ListingLines = StringList(lines);
      // Analysed here only for the routine names, so that the caller table names routines this
      // listing really has.
      vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
      std::vector<std::string> names;
      for (const auto& routine : model.Listing.RoutineTable) names.push_back(routine.Name);
      std::ofstream(folder / "Build.ppj_callertable.txt", std::ios::binary)
          << vantrel::testing::JoinListing(
                 vantrel::testing::GenerateCallerTable(kCallerTableLines, names, seed));
      // Seed 1 lands at index 0 and seed 2 at index 1, the two that BM_DiffTwoListings picks.
      listings_.push_back((folder / "Build.lst").string());
    }
  }
  const std::vector<std::string>& Listings() const { return listings_; }

 private:
  // The paths in listings_ point into this folder and are good only while it lives.
  vantrel::testing::TempFolder root_{"vantrel_bench_diff"};
  std::vector<std::string> listings_;
};

// Built on the first call and shared by both benchmarks, which call it before their loops so that
// generating the files is not timed.
const TwoBuilds& Builds() {
  static const TwoBuilds builds;
  return builds;
}

void BM_AnalyseTwoListings(benchmark::State& state) {
  const TwoBuilds& builds = Builds();
  for (auto _ : state) {
    for (const std::string& file : builds.Listings()) {
      // A fresh model for each file, so loading from disk is timed along with the analysis.
      vantrel::AnalysisModel model;
      model.ListingLines.LoadFromFile(file);
      vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
      benchmark::DoNotOptimize(model.Listing.VariableTable.data());
    }
  }
}
BENCHMARK(BM_AnalyseTwoListings)->Unit(benchmark::kMillisecond);

void BM_DiffTwoListings(benchmark::State& state) {
  const TwoBuilds& builds = Builds();
  const vantrel::DiffOptions options{
      builds.Listings()[0], builds.Listings()[1], "json", {}, "no hide file", false, {}};
  for (auto _ : state) {
    // New streams on each pass, so one report's text does not pile up on the last.
    std::ostringstream out;
    std::ostringstream err;
    const int status = vantrel::RunDiff(options, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_DiffTwoListings)->Unit(benchmark::kMillisecond);

}  // namespace
