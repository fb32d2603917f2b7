// The call graph of a large expanded caller table and the memory summary of the largest
// listing, each against reading and splitting the same lines (the floor); device-name patterns
// that would cost name x pattern, against the same bytes that fail at once.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/memory_summary.h"
#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "reading/device_table.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "testing/generator.h"
#include "testing/temp_folder.h"

namespace {

using vantrel::AnalysisModel;
using vantrel::StringList;

constexpr std::uint32_t kCallerTableLines = 1000000;

// A file on disk, as the compiler leaves it, in a folder of its own; removed at exit.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes) : path_(folder_.Write(name, bytes)) {}
  const std::string& Path() const { return path_; }

 private:
  vantrel::testing::TempFolder folder_{"vantrel_bench_calls"};
  std::string path_;
};

// --- Call graph ----------------------------------------------------------------------------

// The routine table of the largest listing, with its modules.
const AnalysisModel& LargestModel() {
  static const AnalysisModel model = [] {
    AnalysisModel m;
    m.ListingLines =
        StringList(vantrel::testing::GenerateListing(vantrel::testing::LargestListingOptions()));
    vantrel::AnalyseListing(m.ListingLines, m.HideList, m.Listing);
    return m;
  }();
  return model;
}

const std::vector<std::string>& CallerTable() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> names;
    // A few thousand routines of the largest listing: a real program's call tree reaches a
    // fraction of its routines, each many times.
    const vantrel::TProcedureList& table = LargestModel().Listing.RoutineTable;
    for (std::size_t i = 0; i < table.size() && names.size() < 4000; i += 16) {
      names.push_back(table[i].Name);
    }
    return vantrel::testing::GenerateCallerTable(kCallerTableLines, names);
  }();
  return lines;
}

const std::string& CallerTablePath() {
  static const TempFile file("callertable.txt", vantrel::testing::JoinListing(CallerTable()));
  return file.Path();
}

void BM_CallerTableReadAndSplit(benchmark::State& state) {
  const std::string& path = CallerTablePath();
  for (auto _ : state) {
    std::vector<std::string> lines = vantrel::SplitLines(vantrel::ReadFileBytes(path));
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = kCallerTableLines;
}
BENCHMARK(BM_CallerTableReadAndSplit)->Unit(benchmark::kMillisecond);

void BM_CallGraphAndDepth(benchmark::State& state) {
  const StringList lines(CallerTable());
  const vantrel::TProcedureList& table = LargestModel().Listing.RoutineTable;
  std::size_t routines = 0;
  for (auto _ : state) {
    const vantrel::CallGraph graph = vantrel::BuildCallGraph(lines, table);
    const vantrel::WorstCase worst = vantrel::ComputeWorstCase(graph);
    benchmark::DoNotOptimize(worst.Levels);
    routines = graph.Routines.size();
  }
  state.counters["lines"] = kCallerTableLines;
  state.counters["routines"] = static_cast<double>(routines);
}
BENCHMARK(BM_CallGraphAndDepth)->Unit(benchmark::kMillisecond);

// Many roots against many calls of one root: the same number of lines and distinct names, so
// the two differ only in how many of the names stand at column 0.
constexpr int kManyLines = 100000;

StringList ManyRootLines() {
  std::vector<std::string> lines;
  lines.reserve(kManyLines);
  for (int i = 0; i < kManyLines; ++i) lines.push_back("Isr" + std::to_string(i));
  return StringList(std::move(lines));
}

StringList ManyCalleeLines() {
  std::vector<std::string> lines;
  lines.reserve(kManyLines);
  lines.push_back("Isr0");
  for (int i = 1; i < kManyLines; ++i) lines.push_back("\tIsr" + std::to_string(i));
  return StringList(std::move(lines));
}

void GraphOf(benchmark::State& state, const StringList& lines) {
  for (auto _ : state) {
    const vantrel::CallGraph graph = vantrel::BuildCallGraph(lines, {});
    benchmark::DoNotOptimize(vantrel::ComputeWorstCase(graph).Levels);
  }
  state.counters["lines"] = kManyLines;
}

void BM_CallGraphManyRoots(benchmark::State& state) { GraphOf(state, ManyRootLines()); }
BENCHMARK(BM_CallGraphManyRoots)->Unit(benchmark::kMillisecond);

void BM_CallGraphManyCalleesOfOneRoot(benchmark::State& state) {
  GraphOf(state, ManyCalleeLines());
}
BENCHMARK(BM_CallGraphManyCalleesOfOneRoot)->Unit(benchmark::kMillisecond);

// The program's graph as a reload builds it: the caller table's calls and the largest
// listing's compiled code (read from the listing's lines) merged, against reading and splitting
// both files.
void BM_ProgramCallGraphWithCode(benchmark::State& state) {
  const StringList lines(CallerTable());
  const AnalysisModel& model = LargestModel();
  for (auto _ : state) {
    const vantrel::CallGraph graph =
        vantrel::BuildProgramCallGraph(&lines, model.ListingLines, model.Listing, false);
    benchmark::DoNotOptimize(vantrel::ComputeWorstCase(graph).Levels);
  }
  state.counters["lines"] = static_cast<double>(kCallerTableLines + model.ListingLines.Count());
}
BENCHMARK(BM_ProgramCallGraphWithCode)->Unit(benchmark::kMillisecond);

const std::string& LargestListingPath();

void BM_CallerTableAndListingReadAndSplit(benchmark::State& state) {
  const std::string& table = CallerTablePath();
  const std::string& listing = LargestListingPath();
  for (auto _ : state) {
    std::vector<std::string> a = vantrel::SplitLines(vantrel::ReadFileBytes(table));
    std::vector<std::string> b = vantrel::SplitLines(vantrel::ReadFileBytes(listing));
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_CallerTableAndListingReadAndSplit)->Unit(benchmark::kMillisecond);

// --- Memory summary ------------------------------------------------------------------------

const std::string& LargestListingPath() {
  static const TempFile file("largest.lst",
                             vantrel::testing::JoinListing(LargestModel().ListingLines.Lines()));
  return file.Path();
}

void BM_LargestListingReadAndSplit(benchmark::State& state) {
  const std::string& path = LargestListingPath();
  for (auto _ : state) {
    std::vector<std::string> lines = vantrel::SplitLines(vantrel::ReadFileBytes(path));
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(LargestModel().ListingLines.Count());
}
BENCHMARK(BM_LargestListingReadAndSplit)->Unit(benchmark::kMillisecond);

void BM_MemorySummary(benchmark::State& state) {
  const AnalysisModel& model = LargestModel();
  // A device with its data RAM, registers and data space known: every row is classified.
  vantrel::DeviceInfo device;
  device.RamBytes = 2048;
  device.DataRam = {{0x000, 0x7FF}};
  device.DataSpaceEnd = 0x1000;
  device.Unit = vantrel::RomUnit::Byte;
  device.RomSize = 32768;
  for (auto _ : state) {
    const vantrel::RamSummary ram = vantrel::SummariseRam(model.Listing.VariableTable, device);
    const vantrel::RomSummary rom = vantrel::SummariseRom(model.Listing.RoutineTable, device);
    benchmark::DoNotOptimize(ram.Data.DistinctBytes + rom.Units);
  }
  state.counters["routines"] = static_cast<double>(model.Listing.RoutineTable.size());
  state.counters["variables"] = static_cast<double>(model.Listing.VariableTable.size());
}
BENCHMARK(BM_MemorySummary)->Unit(benchmark::kMillisecond);

// --- Device patterns -----------------------------------------------------------------------

// A long literal after a '*' that almost matches everywhere in a long name (each place fails
// at the literal's last byte), against the same bytes where each place fails at the first.
constexpr std::size_t kNameLength = 1 << 20;
constexpr std::size_t kLiteralLength = 1 << 12;

void BM_DevicePatternHostile(benchmark::State& state) {
  const std::string name(kNameLength, 'A');
  const std::string pattern = "*" + std::string(kLiteralLength, 'A') + "B*";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::MatchesDevicePattern(pattern, name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNameLength));
}
BENCHMARK(BM_DevicePatternHostile)->Unit(benchmark::kMillisecond);

void BM_DevicePatternBenign(benchmark::State& state) {
  const std::string name(kNameLength, 'A');
  const std::string pattern = "*B" + std::string(kLiteralLength, 'A') + "*";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::MatchesDevicePattern(pattern, name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNameLength));
}
BENCHMARK(BM_DevicePatternBenign)->Unit(benchmark::kMillisecond);

// The table's own form, one '*' and a long literal after it: a suffix compared once.
void BM_DevicePatternOneStarHostile(benchmark::State& state) {
  const std::string name(kNameLength, 'A');
  const std::string pattern = "A*" + std::string(kLiteralLength, 'A') + "B";
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::MatchesDevicePattern(pattern, name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNameLength));
}
BENCHMARK(BM_DevicePatternOneStarHostile)->Unit(benchmark::kMicrosecond);

void BM_DevicePatternOneStarBenign(benchmark::State& state) {
  const std::string name(kNameLength, 'A');
  const std::string pattern = "A*B" + std::string(kLiteralLength, 'A');
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::MatchesDevicePattern(pattern, name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNameLength));
}
BENCHMARK(BM_DevicePatternOneStarBenign)->Unit(benchmark::kMicrosecond);

}  // namespace
