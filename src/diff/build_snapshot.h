#pragma once
// One build as the diff compares it: the routines' ROM sizes, the variables' sizes, the totals
// and the stack's worst case. Read from a listing (its project and caller table beside it) or
// from a JSON report written earlier with --calls --memory.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reading/device_table.h"

namespace vantrel {

// One build, as far as either kind of input tells it.
struct BuildSnapshot {
  std::string file;
  bool fromJson = false;
  // Whose build it is: the project file's name (without folder) and the device; empty where
  // the input does not say.
  std::string projectFile;
  std::string device;
  struct Routine {
    std::string module;
    std::uint32_t size = 0;
  };
  std::map<std::string, Routine> routines;  // by name
  // By owner (the routine, or the module of a variable of no routine), then name: the size.
  std::map<std::pair<std::string, std::string>, std::uint32_t> variables;
  std::uint64_t ramBytes = 0;
  std::uint64_t ramDistinctBytes = 0;
  // The RAM figures are data RAM alone; a report written before the device table counted the
  // registers and constants in them too.
  bool ramKindsApart = true;
  std::uint64_t romBytes = 0;
  // The worst case in return-stack levels; nothing when unknown or unbounded.
  std::optional<std::uint32_t> stackLevels;
  bool stackUnbounded = false;
  // Where the stack lives in RAM: the worst case's bytes (main's and each interrupt's).
  std::optional<std::uint64_t> stackBytes;
  std::optional<std::string> stackUnknownWhy;
  // Why the stack may overflow or cannot be judged, as --check says it of a build (empty when
  // the stack fits): from the build's call graph and device, or from a report's figures.
  std::vector<std::string> checkFailures;
  // The unit's routines and their eliminated locals; only a JSON report holds them.
  std::optional<std::map<std::string, std::vector<std::string>>> eliminated;

  // A variable of owner; the first of a name and owner counts, as in either input.
  void AddVariable(std::string owner, std::string name, std::uint32_t size);
};

// The project of a listing: beside it, the project file of the same name whose caller table
// (the project file's path + "_callertable.txt") is there, whatever its extension ("Blink.ppj",
// "Blink.mpppi", "Blink.mppds"; the first in byte order when there are several); without a
// caller table the first of those project files that exists; else the listing's path with the
// extension ".ppj".
std::string ProjectFileOfListing(std::string_view listingFile);

// The text of an input as written: a UTF-8 byte order mark skipped; UTF-16 with its byte order
// mark (little or big endian, what a Windows shell's ">" writes) decoded to UTF-8, an unpaired
// surrogate as U+FFFD. Throws VantrelError for UTF-16 of an odd number of bytes.
std::string DecodedInput(std::string bytes, const std::string& file);

// The deepest nesting of arrays and objects in JSON text, counted outside strings; stops
// counting once it passes limit. SnapshotFromJson counts the depth as it reads; this scan,
// apart from any parser, is what the fuzz target holds that count to.
int JsonNestingDepth(std::string_view text, int limit);

// A build's snapshot: the listing read as a build without a unit (its project file beside it,
// its caller table, the hide list of the project's device), the memory and the call graph
// worked out from it. Throws VantrelError, with the file and line where the listing failed,
// when the project file or the listing cannot be read, when the listing is not a compiler
// listing (either of its routines and variables sections missing) or its analysis fails.
// Without a caller table the compiled code alone gives the calls. devices: the run's device
// table (data RAM from registers, the ROM's unit, the stack's kind). text: the listing's text
// when the caller read it already; else it is read from the file.
BuildSnapshot SnapshotFromListing(const std::string& listingFile, const std::string& hideFile,
                                  const std::shared_ptr<const DeviceTable>& devices,
                                  const std::string* text = nullptr);

// Reads the text of a JSON report. Throws VantrelError with a clear message for anything that
// is not such a report: bad syntax, a missing "memory" section, a value of the wrong type.
BuildSnapshot SnapshotFromJson(std::string_view text, const std::string& file);

// A JSON report when its first non-blank byte is '{', else a listing; the file is opened once.
BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::shared_ptr<const DeviceTable>& devices);
// The same with the device table read from deviceFile.
BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::string& deviceFile = {});

}  // namespace vantrel
