// The unit line normalisations on one 1 MB line of each hostile pattern, against reading the
// same bytes from a file and cutting them into lines: both passes are linear, so they stay
// within a small factor of the read.

#include <benchmark/benchmark.h>

#include <string>

#include "model/unit_state.h"
#include "source/comment_states.h"
#include "support/errors.h"
#include "support/text_file.h"
#include "testing/temp_folder.h"

namespace vantrel::bench {
namespace {

constexpr std::size_t kLineBytes = 1 << 20;

std::string Repeated(const std::string& pattern) {
  std::string line;
  line.reserve(kLineBytes + pattern.size());
  while (line.size() < kLineBytes) line += pattern;
  return line;
}

// " ;" repeated: every blank goes, each one behind a ";".
const std::string& Semicolons() {
  static const std::string line = Repeated(" ;");
  return line;
}

// 17-byte literals back to back: each becomes one blank, so every quote position of the
// rewritten text stays within 16 bits and the whole megabyte is rewritten.
const std::string& Literals() {
  static const std::string line = Repeated("'abcdefghijklmno'");
  return line;
}

void ReadAndSplit(benchmark::State& state, const std::string& line) {
  const testing::TempFolder folder("vantrel_bench_line_normalisation");
  const std::string file = folder.Write("line.txt", line + "\r\n");
  for (auto _ : state) {
    benchmark::DoNotOptimize(SplitLines(ReadFileBytes(file)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_ReadAndSplitSemicolons(benchmark::State& state) { ReadAndSplit(state, Semicolons()); }
BENCHMARK(BM_ReadAndSplitSemicolons)->Unit(benchmark::kMillisecond);

void BM_RemoveSpaceBeforeSemicolon(benchmark::State& state) {
  UnitState unit;
  unit.SourceLines.Add(Semicolons());
  ComputeLineStates(unit);
  for (auto _ : state) benchmark::DoNotOptimize(RemoveSpaceBeforeSemicolon(unit, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Semicolons().size()));
}
BENCHMARK(BM_RemoveSpaceBeforeSemicolon)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitLiterals(benchmark::State& state) { ReadAndSplit(state, Literals()); }
BENCHMARK(BM_ReadAndSplitLiterals)->Unit(benchmark::kMillisecond);

void BM_BlankStringLiterals(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BlankStringLiterals(Literals()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Literals().size()));
}
BENCHMARK(BM_BlankStringLiterals)->Unit(benchmark::kMillisecond);

// "'a'" repeated: the 16-bit limit is reached a fifth of the way in, and the failure comes as
// fast as the pass up to it.
void BM_BlankStringLiteralsBeyondTheLimit(benchmark::State& state) {
  static const std::string line = Repeated("'a'");
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(BlankStringLiterals(line));
      state.SkipWithError("no range error");
    } catch (const RangeError&) {
    }
  }
}
BENCHMARK(BM_BlankStringLiteralsBeyondTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::bench
