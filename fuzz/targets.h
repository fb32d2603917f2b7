#pragma once
// The fuzz targets: arbitrary bytes through the core, from memory. Each target lets only the
// failures the analysis is allowed to report (range, overflow and conversion errors) end an
// input; anything else - another exception, a broken invariant, a result that differs from the
// plain reference analysis - is a finding: it is printed and the process aborts, so that
// libFuzzer and the corpus replay both report it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::fuzz {

// A whole listing into AnalyseListing (checked against the plain reference analysis), then the
// bundled program's source against the tables it gave.
int FuzzListing(const std::uint8_t* data, std::size_t size);

// A unit source against the bundled example's listing: the reload's load rules, comment
// states, the unit's routines and the analysis of every routine and of one global's users.
// The first byte picks the unit (Blinker, Motor, Utils) and the global; the rest is the source.
int FuzzUnitSource(const std::uint8_t* data, std::size_t size);

// A command line into the path derivation, whole and cut into arguments at NUL bytes.
int FuzzCommandLine(const std::uint8_t* data, std::size_t size);

// A project file and a hide file: the bytes are written to a scratch file that the device name
// and the hide list are read from.
int FuzzIni(const std::uint8_t* data, std::size_t size);

// A caller table against the bundled example's routine table: the call graph, each root's
// depth and deepest path, recursion and the worst case; the depths held to a plain scan.
int FuzzCallerTable(const std::uint8_t* data, std::size_t size);

// An earlier JSON report as the diff reads it: any bytes give a snapshot or a refusal that names
// the file, never another exception.
int FuzzReportJson(const std::uint8_t* data, std::size_t size);

// A side of the diff as read from disk: byte order marks and UTF-16 decoded, the depth scan
// held to the parser, then the report read or refused with a message that names the file.
int FuzzDiffInput(const std::uint8_t* data, std::size_t size);

// A whole listing into AnalyseListing (its allowed failures leave what the tables held), then
// its code part into ReadCompiledCode, which must complete for any bytes: every block's label,
// row, calls, globals, stack steps and lookup held to the tables and the lines.
int FuzzCompiledCode(const std::uint8_t* data, std::size_t size);

// A device table's bytes into ParseDeviceTable, which never fails and caps its warnings; every
// section's name (and the families') looked up and the kind of a variable decided for each.
int FuzzDeviceTable(const std::uint8_t* data, std::size_t size);

struct Target {
  std::string_view name;  // also the folder of its corpus: fuzz/corpus/<name>
  int (*run)(const std::uint8_t* data, std::size_t size);
  std::size_t maxLength;  // the -max_len the fuzz runs use
};

std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// Named in every finding, so a replay tells which file broke.
void SetCurrentInput(std::string name);

}  // namespace vantrel::fuzz
