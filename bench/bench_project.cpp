// The whole project against its units one by one, in the same run: 65,536 routines over 64
// units of 1,024 routines each, against one listing. The goal: the project on all cores in at
// most 0.7 of the time of its units analysed one after the other.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "analysis/project_analysis.h"
#include "source/routine_analysis.h"
#include "testing/project_on_disk.h"

namespace vantrel::bench {
namespace {

using testing::GeneratedProject;
using testing::LargestProject;
using testing::ProjectOnDisk;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// CPU time of every thread of the process so far: on a machine shared with other work the
// wall time of threads says little, their CPU time shows whether they did more work.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each unit as the single-unit analysis does it, one after the other; the sum of their times.
double SumOfSingleUnits(const ProjectOnDisk& disk, std::size_t& routines) {
  const GeneratedProject& p = disk.project;
  const NameClasses globals(p.listing.GlobalNames.Lines());
  std::vector<std::string> names;
  for (const ProcedureItem& routine : p.listing.RoutineTable) names.push_back(routine.Name);
  const NameClasses routineClasses(names);
  double sum = 0;
  routines = 0;
  for (const ProjectUnit& unit : disk.units) {
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(p.listing);
    const UnitAnalysis one =
        AnalyseProjectUnit(p.listing, p.listingLines, *lookup, globals, routineClasses, unit);
    sum += Seconds(std::chrono::steady_clock::now() - start);
    routines += one.Routines.size();
    benchmark::DoNotOptimize(one);
  }
  return sum;
}

void BM_ProjectAgainstItsUnits(benchmark::State& state) {
  const ProjectOnDisk& disk = LargestProject();
  const GeneratedProject& p = disk.project;
  for (auto _ : state) {
    std::size_t routines = 0;
    const double cpu0 = ProcessCpuSeconds();
    const double sum = SumOfSingleUnits(disk, routines);
    const double cpu1 = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const ProjectAnalysis whole = AnalyseProject(p.listing, p.listingLines, disk.units);
    const double project = Seconds(std::chrono::steady_clock::now() - start);
    const double cpu2 = ProcessCpuSeconds();
    state.counters["units_sum_cpu_s"] = cpu1 - cpu0;
    state.counters["project_cpu_s"] = cpu2 - cpu1;
    state.SetIterationTime(project);
    state.counters["units_sum_s"] = sum;
    state.counters["project_s"] = project;
    state.counters["project_over_sum"] = project / sum;
    state.counters["routines"] = static_cast<double>(routines);
    state.counters["users_of_shared"] =
        static_cast<double>(whole.UsersOfGlobal(p.sharedGlobal).size());
  }
}
BENCHMARK(BM_ProjectAgainstItsUnits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vantrel::bench
