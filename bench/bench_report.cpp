// The report's whole run on the largest project (JSON out, one --global), next to reading the
// same files the way `cat FILES | wc -l` does, twice: as commands (the built vantrel-report and
// the shell pipeline, each started by /bin/sh with its output read through a pipe), and in
// process (the report called as a function writing into a sink that counts the bytes, against the
// files read in 64 KiB blocks and their line feeds counted, which is about three times quicker
// than the pipeline itself). And the run's stages on their own, to show where the time goes.
//
// The project: the largest listing's code part (a million lines from 400 units) in front of the
// listing of the 2,000-routine unit among 65,536 routines and 65,536 variables.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <stdio.h>  // popen, pclose
#endif

#include "app/report.h"
#include "listing/analyse_listing.h"
#include "testing/work_model.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "testing/generator.h"
#include "testing/temp_folder.h"
#include "testing/unit_generator.h"

namespace {

using vantrel::testing::WorkModel;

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

#if !defined(_WIN32) && defined(VANTREL_REPORT_PROGRAM)

// A file name for /bin/sh, between single quotes.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the command line through /bin/sh and reads all it writes; false when it fails.
bool RunCommand(const std::string& command, std::size_t& bytesRead) {
  struct PipeCloser {
    int* status;
    void operator()(std::FILE* pipe) const { *status = pclose(pipe); }
  };
  int status = -1;
  {
    const std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"),
                                                      PipeCloser{&status});
    if (!pipe) return false;
    static char block[1 << 16];
    bytesRead = 0;
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, pipe.get())) > 0) bytesRead += got;
  }
  return status == 0;
}

void RunCommandBenchmark(benchmark::State& state, const std::string& command) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (!RunCommand(command, bytes)) {
      state.SkipWithError(("command failed: " + command).c_str());
      return;
    }
  }
  state.counters["bytes_out"] = static_cast<double>(bytes);
}

// cat FILES | wc -l, as typed at a shell.
void BM_CommandFloorCatWc(benchmark::State& state) {
  std::string command = "cat";
  for (const std::string& file : Project().Files()) command += " " + ShellQuoted(file);
  RunCommandBenchmark(state, command + " | wc -l");
}
BENCHMARK(BM_CommandFloorCatWc)->Unit(benchmark::kMillisecond)->UseRealTime();

// vantrel-report --format json --global G --hide-file (none) Bench.ppj Bench.mpas, as typed at
// a shell.
void BM_CommandReportJson(benchmark::State& state) {
  const LargestProject& project = Project();
  const std::string command = ShellQuoted(VANTREL_REPORT_PROGRAM) + " --format json --global " +
                              ShellQuoted(project.Global()) + " --hide-file " +
                              ShellQuoted(project.File("no_hide_file.txt")) + " " +
                              ShellQuoted(project.File("Bench.ppj")) + " " +
                              ShellQuoted(project.File("Bench.mpas"));
  RunCommandBenchmark(state, command);
}
BENCHMARK(BM_CommandReportJson)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

// Where the in-process run writes: bytes counted and dropped, as a pipe to a reader takes them.
// A growing in-memory stream would time copying the output each time it doubles instead.
class CountingSink final : public std::streambuf {
 public:
  std::size_t Bytes() const { return bytes_; }

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes_ += static_cast<std::size_t>(count);
    return count;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes_;
    return traits_type::not_eof(c);
  }

 private:
  std::size_t bytes_ = 0;
};

// vantrel-report --format FORMAT --global G --hide-file (none) Bench.ppj Bench.mpas
void RunWholeReport(benchmark::State& state, const char* format) {
  const LargestProject& project = Project();
  const std::string ppj = project.File("Bench.ppj");
  const std::string unit = project.File("Bench.mpas");
  const std::string hide = project.File("no_hide_file.txt");
  const std::vector<std::string> args = {
      "vantrel-report", "--format", format, "--global", project.Global(),
      "--hide-file",    hide,       ppj,    unit};
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    std::ostream out(&sink);
    std::ostringstream err;
    if (vantrel::RunReport(static_cast<int>(argv.size()), argv.data(), out, err) != 0) {
      state.SkipWithError(("report failed: " + err.str()).c_str());
      return;
    }
    bytes = sink.Bytes();
  }
  state.counters["bytes_out"] = static_cast<double>(bytes);
}

// Timed by the clock on the wall: the report analyses the unit's routines on all the cores.
void BM_ReportWholeRunJson(benchmark::State& state) { RunWholeReport(state, "json"); }
BENCHMARK(BM_ReportWholeRunJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run with the text output, which holds no listing tables: the difference is about
// what the JSON costs.
void BM_ReportWholeRunText(benchmark::State& state) { RunWholeReport(state, "text"); }
BENCHMARK(BM_ReportWholeRunText)->Unit(benchmark::kMillisecond)->UseRealTime();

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

WorkModel LoadedModel() {
  WorkModel model;
  model.ListingLines.LoadFromFile(Project().File("Bench.lst"));
  return model;
}

void BM_ReportStageListing(benchmark::State& state) {
  WorkModel model = LoadedModel();
  for (auto _ : state) {
    vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
    vantrel::BuildNameIndexes(model.Listing);
  }
  state.counters["routines"] = static_cast<double>(model.Listing.RoutineTable.size());
}
BENCHMARK(BM_ReportStageListing)->Unit(benchmark::kMillisecond);

// The unit: its source loaded and its routines located, each routine analysed, one global's
// users found; the name lookup taken once, as the report takes it.
void BM_ReportStageUnit(benchmark::State& state) {
  WorkModel model = LoadedModel();
  vantrel::AnalyseListing(model.ListingLines, model.HideList, model.Listing);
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
                                     model.Results, {}, *lookup);
    benchmark::DoNotOptimize(users.Count());
  }
  state.counters["unit_routines"] = static_cast<double>(model.Unit.UnitRoutines.Count());
}
BENCHMARK(BM_ReportStageUnit)->Unit(benchmark::kMillisecond);

}  // namespace
