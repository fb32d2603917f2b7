// Shapes of the call graph and the code part that once cost more than their size, each against
// a benign twin of the same size, and each at two sizes (the second twice the first), so that
// the pairs show the cost stays linear:
//   - many routines calling one helper, against as many calling a helper each (the same number
//     of edges, to one callee or to distinct ones);
//   - many interrupt roots reaching one long chain, against as many roots calling a routine
//     each beside one root reaching the chain (the same routines and edges);
//   - a code part of many small blocks, against the same bytes as comment lines; the heap's
//     peak over the reading is counted per block (peakBytesPerBlock).
//
// Run: cmake --preset release && cmake --build --preset release -j2 --target bench_call_shapes
//      && build/release/bench/bench_call_shapes

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "analysis/call_graph.h"
#include "listing/analyse_listing.h"
#include "listing/compiled_code.h"
#include "model/listing_tables.h"
#include "support/string_list.h"

// --- The heap's bytes in use and their peak, for the whole program --------------------------

namespace {

std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t now = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using vantrel::CallGraph;
using vantrel::StringList;

// --- Many callers of one helper -----------------------------------------------------------

// main calling K routines, each calling Helper (one callee) or a helper of its own.
StringList CallersOfHelpers(std::int64_t routines, bool oneHelper) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(2 * routines + 1));
  lines.emplace_back("main");
  for (std::int64_t i = 0; i < routines; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back("\tR" + n);
    // The same bytes either way: six digits, all zeros for the one helper.
    const std::string digits = oneHelper ? std::string(6, '0')
                                         : std::string(6 - std::min<std::size_t>(n.size(), 6), '0') + n;
    lines.push_back("\t\tHelper" + digits);
  }
  return StringList(std::move(lines));
}

void GraphOfTable(benchmark::State& state, bool oneHelper) {
  const StringList lines = CallersOfHelpers(state.range(0), oneHelper);
  std::size_t edges = 0;
  for (auto _ : state) {
    const CallGraph graph = vantrel::BuildCallGraph(lines, {});
    benchmark::DoNotOptimize(vantrel::ComputeWorstCase(graph).Levels);
    edges = graph.Edges.size();
  }
  state.counters["edges"] = static_cast<double>(edges);
  state.SetLabel(oneHelper ? "hostile: every routine calls one helper"
                           : "benign: a helper each");
}

void BM_CallsIntoOneHelper(benchmark::State& state) { GraphOfTable(state, true); }
BENCHMARK(BM_CallsIntoOneHelper)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_CallsIntoDistinctHelpers(benchmark::State& state) { GraphOfTable(state, false); }
BENCHMARK(BM_CallsIntoDistinctHelpers)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

// --- Many roots reaching one chain ----------------------------------------------------------

constexpr std::int64_t kChain = 10000;

vantrel::CompiledRoutine Block(std::string name, std::vector<std::string> calls) {
  vantrel::CompiledRoutine block;
  block.Label = "_" + name;
  block.Name = std::move(name);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    block.Steps.push_back({0, static_cast<std::int32_t>(i)});
  }
  block.Calls = std::move(calls);
  return block;
}

// K interrupt entries (roots: named "Interrupt...", called by nobody) each calling C0 of the
// chain C0 > C1 > ... > C[kChain - 1] (hostile); or each calling a routine of its own, with
// main calling C0 (benign: the same routines and calls but one).
vantrel::CompiledCode RootsOverChain(std::int64_t roots, bool shared) {
  vantrel::CompiledCode code;
  if (!shared) code.Routines.push_back(Block("main", {"C0"}));
  for (std::int64_t i = 0; i < roots; ++i) {
    const std::string n = std::to_string(i);
    code.Routines.push_back(Block("Interrupt" + n, {shared ? std::string("C0") : "Own" + n}));
    if (!shared) code.Routines.push_back(Block("Own" + n, {}));
  }
  for (std::int64_t i = 0; i < kChain; ++i) {
    code.Routines.push_back(
        Block("C" + std::to_string(i), i + 1 < kChain ? std::vector<std::string>{
                                                            "C" + std::to_string(i + 1)}
                                                      : std::vector<std::string>{}));
  }
  code.BuildIndex();
  return code;
}

void GraphOfRoots(benchmark::State& state, bool shared) {
  const vantrel::CompiledCode code = RootsOverChain(state.range(0), shared);
  vantrel::CallGraphSources sources;
  sources.Code = &code;
  sources.CountBytes = true;
  std::size_t pathRoutines = 0;
  for (auto _ : state) {
    const CallGraph graph = vantrel::BuildCallGraph(sources);
    benchmark::DoNotOptimize(vantrel::ComputeWorstCase(graph).Bytes);
    pathRoutines = 0;
    for (const vantrel::CallRoot& root : graph.Roots) pathRoutines += root.DeepestPath.size();
  }
  state.counters["pathRoutines"] = static_cast<double>(pathRoutines);
  state.SetLabel(shared ? "hostile: every root reaches one chain of 10,000"
                        : "benign: one root reaches it, the others a routine each");
}

void BM_RootsOverOneChain(benchmark::State& state) { GraphOfRoots(state, true); }
BENCHMARK(BM_RootsOverOneChain)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RootsOverOwnRoutines(benchmark::State& state) { GraphOfRoots(state, false); }
BENCHMARK(BM_RootsOverOwnRoutines)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// --- A code part of many small blocks -------------------------------------------------------

// Blocks of a label, a call and a return, about the hostile listing's 118 bytes a block with
// its marker and stack moves; or the same bytes with each line's first byte a ';' (comment
// lines the reader passes over). Both listings end in the two sections, one row each.
std::vector<std::string> BlockListing(std::int64_t blocks, bool asBlocks) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(blocks * 6 + 16));
  for (std::int64_t i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back("_Routine_" + n + ":");
    lines.push_back(";Unit.mpas," + n + " :: Routine_" + n + "();");
    lines.push_back("\tLNK\t#4");
    lines.push_back("\tCALL\t_Helper_" + n);
    lines.push_back("\tULNK");
    lines.push_back("\tRETURN");
  }
  if (!asBlocks) {
    for (std::string& line : lines) line.front() = ';';
  }
  lines.emplace_back("");
  lines.emplace_back(vantrel::kRoutinesHeader);
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//----------------------------------------------");
  lines.emplace_back("0x0034      [6]    _main");
  lines.emplace_back(vantrel::kVariablesHeader);
  lines.emplace_back("//ADDRESS    SIZE    VARIABLE");
  lines.emplace_back("//----------------------------------------------");
  lines.emplace_back("0x0800      [2]    Unit_counter");
  return lines;
}

void ReadBlocks(benchmark::State& state, bool asBlocks, bool withGraph) {
  const std::int64_t blocks = state.range(0);
  const StringList lines(BlockListing(blocks, asBlocks));
  vantrel::ListingTables tables;
  vantrel::AnalyseListing(lines, StringList(), tables);
  std::int64_t peak = 0;
  std::size_t read = 0;
  for (auto _ : state) {
    const std::int64_t before = gLive.load();
    gPeak.store(before);
    {
      const vantrel::CompiledCode code = vantrel::ReadCompiledCode(lines, tables);
      read = code.Routines.size();
      if (withGraph) {
        const CallGraph graph = vantrel::BuildProgramCallGraph(nullptr, code, tables, true);
        benchmark::DoNotOptimize(graph.Routines.data());
      }
      benchmark::DoNotOptimize(code.Routines.data());
    }
    peak = gPeak.load() - before;
  }
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < lines.Count(); ++i) bytes += lines[i].size() + 2;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["blocksRead"] = static_cast<double>(read);
  state.counters["peakBytes"] = static_cast<double>(peak);
  state.counters["peakBytesPerBlock"] = static_cast<double>(peak) / static_cast<double>(blocks);
  state.SetLabel(asBlocks ? "hostile: small blocks" : "benign: the same bytes as comments");
}

void BM_CodeSmallBlocks(benchmark::State& state) { ReadBlocks(state, true, false); }
BENCHMARK(BM_CodeSmallBlocks)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CodeSmallBlocksAsComments(benchmark::State& state) { ReadBlocks(state, false, false); }
BENCHMARK(BM_CodeSmallBlocksAsComments)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with the call graph built from the code, as a report with --calls does.
void BM_CodeSmallBlocksGraph(benchmark::State& state) { ReadBlocks(state, true, true); }
BENCHMARK(BM_CodeSmallBlocksGraph)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CodeSmallBlocksAsCommentsGraph(benchmark::State& state) {
  ReadBlocks(state, false, true);
}
BENCHMARK(BM_CodeSmallBlocksAsCommentsGraph)->Arg(250000)->Arg(500000)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
