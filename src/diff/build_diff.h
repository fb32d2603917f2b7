#pragma once
// What changed between two builds of one project: worked out once, here, so that every way of
// showing it (text, JSON, HTML) draws the same figures and none works one out on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diff/build_snapshot.h"

namespace vantrel {

// A routine's, a variable's or an eliminated local's change.
struct SizeChange {
  std::string owner;  // the module of a routine, the owner of a variable, the routine of a local
  std::string name;
  // Both when the size changed; one of them only when added or removed; neither for a local.
  std::optional<std::uint32_t> oldSize, newSize;
  std::optional<std::int64_t> change;  // newSize - oldSize, when both are there
};

// One list of changes, in the order of the names.
struct SizeChanges {
  std::vector<SizeChange> entries;
  // The largest size of any entry, old or new (0 for none): what a bar is drawn against.
  std::uint64_t largest = 0;
};

// A total of each build: the RAM or the ROM.
struct TotalChange {
  std::uint64_t oldValue = 0, newValue = 0;
  std::int64_t change = 0;
  std::uint64_t largest = 0;  // of the two
};

// The worst-case stack depth of one build: its levels, else unbounded or unknown.
struct StackDepth {
  std::optional<std::uint32_t> levels;
  bool unbounded = false;
};

struct StackDepthChange {
  StackDepth oldDepth, newDepth;
  std::optional<std::int64_t> change;  // when both are known
};

// The bytes of the stack's worst case, where a side's stack lives in RAM.
struct StackBytesChange {
  std::optional<std::uint64_t> oldBytes, newBytes;
  std::optional<std::int64_t> change;  // when both are known
};

// Which input a side is.
struct DiffSide {
  std::string file;
  bool fromJson = false;
};

struct BuildDiff {
  DiffSide oldBuild, newBuild;
  TotalChange ramBytes, ramDistinctBytes, romBytes;
  StackDepthChange stackDepth;
  // Nothing when neither side's stack lives in RAM.
  std::optional<StackBytesChange> stackBytes;
  SizeChanges routinesAdded, routinesRemoved, routinesChanged;
  SizeChanges variablesAdded, variablesRemoved, variablesChanged;
  // Only when both sides know their eliminated locals (two JSON reports); owner: the routine.
  std::optional<SizeChanges> becameEliminated, stoppedBeingEliminated;
  std::vector<std::string> notes;
  // Of the figures asked about (failIfGrows: "ram", "rom", "stack"), those that grew, once
  // each, in the order asked.
  std::vector<std::string> grew;
};

BuildDiff CompareBuilds(const BuildSnapshot& oldBuild, const BuildSnapshot& newBuild,
                        const std::vector<std::string>& failIfGrows);

// Why two builds are not of one project on one device, or nothing when they are (or a side
// does not say). Projects are compared by the project file's name less its extension: the
// same project is built in other folders, and a report names the file it was given.
std::optional<std::string> OtherProjectReason(const BuildSnapshot& oldBuild,
                                              const BuildSnapshot& newBuild);

}  // namespace vantrel
