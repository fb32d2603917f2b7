// The report's whole run on the largest project, in process (JSON out, one --global), next to
// reading the same files the way `cat FILES | wc -l` does; and the run's stages on their own,
// to show where the time goes.
//
// The project: the largest listing's code part (a million lines from 400 units) in front of the
// listing of the 2,000-routine unit among 65,536 routines and 65,536 variables.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "testing/generator.h"
#include "testing/report_runner.h"
#include "testing/temp_folder.h"
#include "testing/unit_generator.h"

namespace {

using vantrel::AnalysisModel;
using vantrel::NoEventPump;

// The project's files in a folder of their own, removed at exit.
class LargestProject {
 public:
  LargestProject() {
    const vantrel::testing::GeneratedUnit unit =
        vantrel::testing::GenerateUnit(vantrel::testing::UnitOptions{});
    global_ = unit.sharedGlobal;
    const std::vector<std::string> large =
        vantrel::testing::GenerateListing(vantrel::testing::LargestListingOptions());
    const auto codeEnd = std::find(large.begin(), large.end(), vantrel::kRoutinesHeader);
    std::vector<std::string> listing(large.begin(), codeEnd);
    listing.insert(listing.end(), unit.listingLines.begin(), unit.listingLines.end());

    folder_.Write("Bench.ppj", "[DEVICE]\r\nName=BenchChip\r\n");
    folder_.Write("Bench.ppj_callertable.txt", "");
    folder_.Write("Bench.lst", vantrel::testing::JoinListing(listing));
    folder_.Write("Bench.mpas", vantrel::testing::JoinListing(unit.sourceLines));
  }

  std::string File(const char* name) const { return folder_.Path(name); }
  std::vector<std::string> Files() const {
    return {File("Bench.ppj"), File("Bench.ppj_callertable.txt"), File("Bench.lst"),
            File("Bench.mpas")};
  }
  const std::string& Global() const { return global_; }

 private:
  vantrel::testing::TempFolder folder_{"vantrel_bench_report"};
  std::string global_;
};

const LargestProject& Project() {
  static const LargestProject project;
  return project;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// `cat FILES | wc -l`: each file read in blocks and its line feeds counted.
std::size_t CountLineFeeds(const std::vector<std::string>& files) {
  static char block[1 << 16];
  std::size_t lineFeeds = 0;
  for (const std::string& path : files) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) throw std::runtime_error("cannot open " + path);
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) {
      lineFeeds += static_cast<std::size_t>(std::count(block, block + got, '\n'));
    }
  }
  return lineFeeds;
}

void BM_ReportFloorCatWc(benchmark::State& state) {
  const std::vector<std::string> files = Project().Files();
  for (auto _ : state) benchmark::DoNotOptimize(CountLineFeeds(files));
  state.counters["lines"] = static_cast<double>(CountLineFeeds(files));
}
BENCHMARK(BM_ReportFloorCatWc)->Unit(benchmark::kMillisecond);

// vantrel-report --format FORMAT --global G --hide-file (none) Bench.ppj Bench.mpas
void RunWholeReport(benchmark::State& state, const char* format) {
  const LargestProject& project = Project();
  const std::string ppj = project.File("Bench.ppj");
  const std::string unit = project.File("Bench.mpas");
  const std::string hide = project.File("no_hide_file.txt");
  const std::vector<std::string> args = {"--format",    format, "--global", project.Global(),
                                         "--hide-file", hide,   ppj,        unit};
  for (auto _ : state) {
    const vantrel::testing::ReportRun run = vantrel::testing::RunReportWith(args);
    if (run.status != 0) {
      state.SkipWithError(("report failed: " + run.err).c_str());
      return;
    }
    benchmark::DoNotOptimize(run.out.size());
  }
}

void BM_ReportWholeRunJson(benchmark::State& state) { RunWholeReport(state, "json"); }
BENCHMARK(BM_ReportWholeRunJson)->Unit(benchmark::kMillisecond);

// The same run with the text output, which holds no listing tables: the difference is about
// what the JSON costs.
void BM_ReportWholeRunText(benchmark::State& state) { RunWholeReport(state, "text"); }
BENCHMARK(BM_ReportWholeRunText)->Unit(benchmark::kMillisecond);

// --- The run's stages --------------------------------------------------------------------------

void BM_ReportStageReadAndSplit(benchmark::State& state) {
  const std::vector<std::string> files = Project().Files();
  for (auto _ : state) {
    for (const std::string& path : files) {
      vantrel::StringList lines;
      lines.LoadFromFile(path);
      benchmark::DoNotOptimize(lines.Count());
    }
  }
}
BENCHMARK(BM_ReportStageReadAndSplit)->Unit(benchmark::kMillisecond);

// The two halves of that stage on their own.
void BM_ReportStageRead(benchmark::State& state) {
  const std::vector<std::string> files = Project().Files();
  for (auto _ : state) {
    for (const std::string& path : files) {
      benchmark::DoNotOptimize(vantrel::ReadFileBuffer(path).Size());
    }
  }
}
BENCHMARK(BM_ReportStageRead)->Unit(benchmark::kMillisecond);

void BM_ReportStageSplit(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const std::string& path : Project().Files()) texts.push_back(vantrel::ReadFileBytes(path));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(vantrel::SplitLineViews(text).size());
    }
  }
}
BENCHMARK(BM_ReportStageSplit)->Unit(benchmark::kMillisecond);

AnalysisModel LoadedModel() {
  AnalysisModel model;
  model.ListingLines.LoadFromFile(Project().File("Bench.lst"));
  return model;
}

void BM_ReportStageListing(benchmark::State& state) {
  AnalysisModel model = LoadedModel();
  NoEventPump pump;
  for (auto _ : state) {
    vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
    vantrel::BuildNameIndexes(model.Listing);
  }
  state.counters["routines"] = static_cast<double>(model.Listing.RoutineTable.size());
}
BENCHMARK(BM_ReportStageListing)->Unit(benchmark::kMillisecond);

// The unit: its source loaded and its routines located, each routine analysed, one global's
// users found; the name lookup taken once, as the report takes it.
void BM_ReportStageUnit(benchmark::State& state) {
  AnalysisModel model = LoadedModel();
  NoEventPump pump;
  vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
  vantrel::BuildNameIndexes(model.Listing);
  model.Unit.UnitFile = Project().File("Bench.mpas");
  for (auto _ : state) {
    model.Unit.SourceLines.LoadFromFile(model.Unit.UnitFile);
    vantrel::ComputeLineStates(model.Unit);
    vantrel::LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
    vantrel::SortUnitRoutines(model.Unit);
    const std::shared_ptr<const vantrel::NameLookup> lookup =
        vantrel::CurrentNameLookup(model.Listing);
    for (std::size_t i = 0; i < model.Unit.UnitRoutines.Count(); ++i) {
      vantrel::AnalyseRoutine(model.Listing, model.Unit, model.Unit.UnitRoutineStarts.at(i),
                              std::string(model.Unit.UnitRoutines[i]), model.Results, *lookup);
    }
    vantrel::StringList users;
    vantrel::FindRoutinesUsingGlobal(model.Listing, model.Unit, Project().Global(), users,
                                     model.Results, pump, *lookup);
    benchmark::DoNotOptimize(users.Count());
  }
  state.counters["unit_routines"] = static_cast<double>(model.Unit.UnitRoutines.Count());
}
BENCHMARK(BM_ReportStageUnit)->Unit(benchmark::kMillisecond);

}  // namespace
