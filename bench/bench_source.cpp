// The source analysis on a large unit: the global usage search with the model's name indexes
// and, for comparison, with plain scans of the tables; one routine's analysis; the reload's
// part (locating and normalising the unit's routines); building the indexes.

#include <benchmark/benchmark.h>

#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "testing/linear_name_lookup.h"
#include "testing/unit_generator.h"
#include "testing/work_model.h"

namespace vantrel::bench {
namespace {

using testing::GeneratedUnit;
using testing::GenerateUnit;
using testing::LoadGeneratedUnit;
using testing::UnitOptions;
using testing::WorkModel;

// 2,000 routines in 50,000 lines, against 65,536 routines and 65,536 globals.
const GeneratedUnit& Unit() {
  static const GeneratedUnit unit = GenerateUnit(UnitOptions{});
  return unit;
}

WorkModel& LoadedModel() {
  static WorkModel model = [] {
    WorkModel loaded;
    LoadGeneratedUnit(Unit(), loaded);
    return loaded;
  }();
  return model;
}

void BM_FindRoutinesUsingGlobal(benchmark::State& state) {
  WorkModel& model = LoadedModel();
  std::size_t users = 0;
  for (auto _ : state) {
    StringList result;
    FindRoutinesUsingGlobal(model.Listing, model.Unit, Unit().sharedGlobal, result, model.Results);
    users = result.Count();
    benchmark::DoNotOptimize(result);
  }
  state.counters["routines"] = static_cast<double>(model.Unit.UnitRoutines.Count());
  state.counters["users"] = static_cast<double>(users);
}
BENCHMARK(BM_FindRoutinesUsingGlobal)->Unit(benchmark::kMillisecond);

// The same search with every name looked up by scanning RoutineTable, GlobalNames and
// VariableTable, as the lookups are defined.
void BM_FindRoutinesUsingGlobalLinear(benchmark::State& state) {
  WorkModel& model = LoadedModel();
  const testing::LinearNameLookup linear(model.Listing);
  std::size_t users = 0;
  for (auto _ : state) {
    StringList result;
    FindRoutinesUsingGlobal(model.Listing, model.Unit, Unit().sharedGlobal, result, model.Results,
                            {}, linear);
    users = result.Count();
    benchmark::DoNotOptimize(result);
  }
  state.counters["users"] = static_cast<double>(users);
}
BENCHMARK(BM_FindRoutinesUsingGlobalLinear)->Unit(benchmark::kMillisecond)->Iterations(1);

// One click on a routine: the indexes are checked against the tables, then one analysis.
void BM_AnalyseRoutine(benchmark::State& state) {
  WorkModel& model = LoadedModel();
  const std::size_t k = model.Unit.UnitRoutines.Count() / 2;
  for (auto _ : state) {
    AnalyseRoutine(model.Listing, model.Unit, model.Unit.UnitRoutineStarts[k],
                   std::string(model.Unit.UnitRoutines[k]), model.Results);
    benchmark::DoNotOptimize(model.Results.UsedGlobals);
  }
}
BENCHMARK(BM_AnalyseRoutine)->Unit(benchmark::kMicrosecond);

void BM_LocateUnitRoutines(benchmark::State& state) {
  WorkModel model = LoadedModel();
  const StringList loaded(Unit().sourceLines);
  for (auto _ : state) {
    state.PauseTiming();
    model.Unit.SourceLines = loaded;
    TrimLines(model.Unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
    state.ResumeTiming();
    ComputeLineStates(model.Unit);
    LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
    benchmark::DoNotOptimize(model.Unit.UnitRoutineStarts);
  }
}
BENCHMARK(BM_LocateUnitRoutines)->Unit(benchmark::kMillisecond);

void BM_BuildNameIndexes(benchmark::State& state) {
  WorkModel model = LoadedModel();
  for (auto _ : state) {
    BuildNameIndexes(model.Listing);
    benchmark::DoNotOptimize(model.Listing.Lookup);
  }
}
BENCHMARK(BM_BuildNameIndexes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench
