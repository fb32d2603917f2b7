// vantrel-report --diff of two builds of the largest listing (65,536 routines and variables
// each, a caller table beside each), against analysing the two listings alone (the floor: the
// diff reads and analyses both, then summarises and compares them).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/report_diff.h"
#include "generator.h"
#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "support/event_pump.h"
#include "support/string_list.h"

namespace {

namespace fs = std::filesystem;
using vantrel::StringList;

constexpr std::uint32_t kCallerTableLines = 100000;

// Two builds on disk, each "Build.lst" with "Build.ppj_callertable.txt" beside it; removed at
// exit.
class TwoBuilds {
 public:
  TwoBuilds() {
    root_ = fs::temp_directory_path() / ("vantrel_bench_diff_" + std::to_string(::getpid()));
    for (const std::uint32_t seed : {1u, 2u}) {
      vantrel::bench::GeneratorOptions options = vantrel::bench::LargestListingOptions();
      options.seed = seed;
      const fs::path folder = root_ / ("build" + std::to_string(seed));
      fs::create_directories(folder);
      const std::vector<std::string> lines = vantrel::bench::GenerateListing(options);
      std::ofstream(folder / "Build.lst", std::ios::binary) << vantrel::bench::JoinListing(lines);
      vantrel::AnalysisModel model;
      model.ListingLines = StringList(lines);
      vantrel::NoEventPump pump;
      vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
      std::vector<std::string> names;
      for (const auto& routine : model.Listing.RoutineTable) names.push_back(routine.Name);
      std::ofstream(folder / "Build.ppj_callertable.txt", std::ios::binary)
          << vantrel::bench::JoinListing(
                 vantrel::bench::GenerateCallerTable(kCallerTableLines, names, seed));
      listings_.push_back((folder / "Build.lst").string());
    }
  }
  ~TwoBuilds() { fs::remove_all(root_); }
  TwoBuilds(const TwoBuilds&) = delete;
  TwoBuilds& operator=(const TwoBuilds&) = delete;
  const std::vector<std::string>& Listings() const { return listings_; }

 private:
  fs::path root_;
  std::vector<std::string> listings_;
};

const TwoBuilds& Builds() {
  static const TwoBuilds builds;
  return builds;
}

void BM_AnalyseTwoListings(benchmark::State& state) {
  const TwoBuilds& builds = Builds();
  for (auto _ : state) {
    for (const std::string& file : builds.Listings()) {
      vantrel::AnalysisModel model;
      model.ListingLines.LoadFromFile(file);
      vantrel::NoEventPump pump;
      vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
      benchmark::DoNotOptimize(model.Listing.VariableTable.data());
    }
  }
}
BENCHMARK(BM_AnalyseTwoListings)->Unit(benchmark::kMillisecond);

void BM_DiffTwoListings(benchmark::State& state) {
  const TwoBuilds& builds = Builds();
  const vantrel::DiffOptions options{
      builds.Listings()[0], builds.Listings()[1], "json", {}, "no hide file"};
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = vantrel::RunDiff(options, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_DiffTwoListings)->Unit(benchmark::kMillisecond);

}  // namespace
