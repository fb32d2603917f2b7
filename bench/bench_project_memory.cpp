// Peak memory of the whole project against one unit's analysis plus the listing, counted by
// the allocator: every operator new and delete of the process goes through the counters below.
// The goal: the project at most twice one unit's analysis plus the listing.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "analysis/project_analysis.h"
#include "source/routine_analysis.h"
#include "testing/project_on_disk.h"

namespace {

std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};

void Count(std::int64_t bytes) {
  const std::int64_t now = live.fetch_add(bytes) + bytes;
  std::int64_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Count(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  Count(-static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace vantrel::bench {
namespace {

using testing::GeneratedProject;
using testing::ProjectOnDisk;

constexpr double kMiB = 1024.0 * 1024.0;

// The bytes the work adds at its peak over what was live before it.
template <class Work>
std::int64_t PeakOf(Work work) {
  const std::int64_t before = live.load();
  peak.store(before);
  work();
  return peak.load() - before;
}

void BM_ProjectPeakMemory(benchmark::State& state) {
  // The listing as the analysis holds it: tables, name indexes and the listing's lines. Only
  // that stays of the generation once the sources are on disk.
  const std::int64_t before = live.load();
  const auto disk = std::make_unique<ProjectOnDisk>();
  const std::int64_t listingBytes = live.load() - before;
  const GeneratedProject& p = disk->project;
  for (auto _ : state) {
    // The largest unit's analysis, as the single-unit analysis does it.
    std::int64_t unitBytes = 0;
    const NameClasses globals(p.listing.GlobalNames.Lines());
    std::vector<std::string> names;
    for (const ProcedureItem& routine : p.listing.RoutineTable) names.push_back(routine.Name);
    const NameClasses routines(names);
    for (const ProjectUnit& unit : disk->units) {
      unitBytes = std::max(unitBytes, PeakOf([&] {
                             const auto lookup = CurrentNameLookup(p.listing);
                             benchmark::DoNotOptimize(AnalyseProjectUnit(
                                 p.listing, p.listingLines, *lookup, globals, routines, unit));
                           }));
    }
    const std::int64_t projectBytes = PeakOf(
        [&] { benchmark::DoNotOptimize(AnalyseProject(p.listing, p.listingLines, disk->units)); });
    state.counters["listing_MiB"] = static_cast<double>(listingBytes) / kMiB;
    state.counters["unit_MiB"] = static_cast<double>(unitBytes) / kMiB;
    state.counters["project_MiB"] = static_cast<double>(projectBytes) / kMiB;
    // Peak of the whole process: the listing plus the analysis on top of it.
    state.counters["project_over_unit"] = static_cast<double>(listingBytes + projectBytes) /
                                          static_cast<double>(listingBytes + unitBytes);
  }
}
BENCHMARK(BM_ProjectPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantrel::bench
