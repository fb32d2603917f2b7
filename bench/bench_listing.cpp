// The listing analysis on the listing of a large project, against the bulk read of the same
// listing (the floor) and against the plain step-by-step reference (the ratio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/compiled_code.h"
#include "model/analysis_model.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "testing/generator.h"
#include "testing/literal_reference.h"
#include "testing/temp_folder.h"

namespace {

using vantrel::AnalysisModel;

const std::vector<std::string>& LargeListing() {
  static const std::vector<std::string> lines =
      vantrel::testing::GenerateListing(vantrel::testing::LargestListingOptions());
  return lines;
}

// The size at which the plain reference still finishes in seconds.
const std::vector<std::string>& RatioListing() {
  static const std::vector<std::string> lines = [] {
    vantrel::testing::GeneratorOptions options = vantrel::testing::LargestListingOptions();
    options.routines = 20000;
    options.variables = 20000;
    options.codeLines = 300000;
    options.units = 120;
    return vantrel::testing::GenerateListing(options);
  }();
  return lines;
}

AnalysisModel ModelWith(const std::vector<std::string>& lines) {
  AnalysisModel model;
  model.ListingLines = vantrel::StringList(lines);
  return model;
}

// The large listing on disk, as the compiler leaves it, in a folder of its own; removed at exit.
const std::string& LargeListingPath() {
  static const vantrel::testing::TempFolder folder("vantrel_bench_listing");
  static const std::string path =
      folder.Write("Large.lst", vantrel::testing::JoinListing(LargeListing()));
  return path;
}

void SetCounters(benchmark::State& state, const AnalysisModel& model) {
  state.counters["lines"] = static_cast<double>(model.ListingLines.Count());
  state.counters["routines"] = static_cast<double>(model.Listing.RoutineTable.size());
  state.counters["variables"] = static_cast<double>(model.Listing.VariableTable.size());
}

// --- The floor: reading and splitting the listing ------------------------------------------------

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What `cat FILE | wc -l` does: the bytes read in blocks and their line feeds counted, nothing
// kept. Loading the listing into a string list is measured against this.
void BM_LargeListingPlainRead(benchmark::State& state) {
  const std::string& path = LargeListingPath();
  static char block[1 << 16];
  for (auto _ : state) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
      state.SkipWithError("cannot open the listing");
      return;
    }
    std::size_t lineFeeds = 0;
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) {
      lineFeeds += static_cast<std::size_t>(std::count(block, block + got, '\n'));
    }
    benchmark::DoNotOptimize(lineFeeds);
  }
}
BENCHMARK(BM_LargeListingPlainRead)->Unit(benchmark::kMillisecond);

void BM_LargeListingReadAndSplit(benchmark::State& state) {
  const std::string& path = LargeListingPath();
  for (auto _ : state) {
    const std::string bytes = vantrel::ReadFileBytes(path);
    std::vector<std::string_view> lines = vantrel::SplitLineViews(bytes);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_LargeListingReadAndSplit)->Unit(benchmark::kMillisecond);

void BM_LargeListingLoadFromFile(benchmark::State& state) {
  const std::string& path = LargeListingPath();
  for (auto _ : state) {
    vantrel::StringList lines;
    lines.LoadFromFile(path);
    benchmark::DoNotOptimize(lines.Count());
  }
}
BENCHMARK(BM_LargeListingLoadFromFile)->Unit(benchmark::kMillisecond);

// --- The analysis of the large listing -----------------------------------------------------------

void BM_LargeAnalyseListing(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  for (auto _ : state) vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  SetCounters(state, model);
}
BENCHMARK(BM_LargeAnalyseListing)->Unit(benchmark::kMillisecond);

void BM_LargeReadRoutineSection(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  for (auto _ : state) vantrel::ReadRoutineSection(model.ListingLines, model.Listing);
}
BENCHMARK(BM_LargeReadRoutineSection)->Unit(benchmark::kMillisecond);

void BM_LargeReadAndSortVariables(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  for (auto _ : state) {
    vantrel::ReadVariableSection(model.ListingLines, model.HideList, model.Listing);
    vantrel::SortVariableTable(model.Listing);
  }
}
BENCHMARK(BM_LargeReadAndSortVariables)->Unit(benchmark::kMillisecond);

void BM_LargeResolveOwnership(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  vantrel::ReadRoutineSection(model.ListingLines, model.Listing);
  vantrel::ReadVariableSection(model.ListingLines, model.HideList, model.Listing);
  vantrel::SortVariableTable(model.Listing);
  const std::vector<vantrel::VariableItem> unresolved = model.Listing.VariableTable;
  for (auto _ : state) {
    state.PauseTiming();
    model.Listing.VariableTable = unresolved;
    state.ResumeTiming();
    vantrel::ResolveOwnership(model.Listing);
  }
}
BENCHMARK(BM_LargeResolveOwnership)->Unit(benchmark::kMillisecond);

// --- The code part read routine by routine ------------------------------------------------------

// Read after the listing analysis of the same lines, as a reload does: set against
// BM_LargeAnalyseListing, the cost the reader adds to it.
void BM_LargeReadCompiledCode(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  std::size_t blocks = 0;
  for (auto _ : state) {
    const vantrel::CompiledCode code = vantrel::ReadCompiledCode(model.ListingLines, model.Listing);
    blocks = code.Routines.size();
    benchmark::DoNotOptimize(code.Routines.data());
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_LargeReadCompiledCode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread: what the reader costs where no second core is free.
void BM_LargeReadCompiledCodeOnePart(benchmark::State& state) {
  AnalysisModel model = ModelWith(LargeListing());
  vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  for (auto _ : state) {
    const vantrel::CompiledCode code =
        vantrel::ReadCompiledCode(model.ListingLines, model.Listing, 1);
    benchmark::DoNotOptimize(code.Routines.data());
  }
}
BENCHMARK(BM_LargeReadCompiledCodeOnePart)->Unit(benchmark::kMillisecond);

// The same bytes with every routine label but the first turned into a local label: one block of
// a million lines that names every variable and calls every routine. Each name is checked
// against the block's own seen marks, so this must cost no more than the benign form above.
const std::vector<std::string>& OneBlockListing() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> changed = LargeListing();
    bool first = true;
    for (std::string& line : changed) {
      if (line.starts_with("//**")) break;
      if (line.empty() || line.back() != ':' || line.starts_with("L_") || line.starts_with(";")) {
        continue;
      }
      if (first) {
        first = false;
        continue;
      }
      // "L_" + the label keeps the line's length, less the one byte the colon moves.
      line = "L_" + line.substr(0, line.size() - 1);
      line += ':';
    }
    return changed;
  }();
  return lines;
}

void BM_LargeReadCompiledCodeOneBlock(benchmark::State& state) {
  AnalysisModel model = ModelWith(OneBlockListing());
  vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  std::size_t blocks = 0;
  for (auto _ : state) {
    const vantrel::CompiledCode code = vantrel::ReadCompiledCode(model.ListingLines, model.Listing);
    blocks = code.Routines.size();
    benchmark::DoNotOptimize(code.Routines.data());
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_LargeReadCompiledCodeOneBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Indexed against plain, at 20,000 routines and variables ------------------------------------

void BM_RatioAnalyseListing(benchmark::State& state) {
  AnalysisModel model = ModelWith(RatioListing());
  for (auto _ : state) vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  SetCounters(state, model);
}
BENCHMARK(BM_RatioAnalyseListing)->Unit(benchmark::kMillisecond);

void BM_RatioLiteralAnalyseListing(benchmark::State& state) {
  AnalysisModel model = ModelWith(RatioListing());
  for (auto _ : state) vantrel::literal::AnalyseListing(model);
  SetCounters(state, model);
}
BENCHMARK(BM_RatioLiteralAnalyseListing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
