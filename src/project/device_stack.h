#pragma once
// How many return addresses the target device's stack holds. Small 8-bit devices keep them in
// a hardware stack of a few levels whose overflow is a silent crash; larger devices have a
// stack in RAM with no level limit. The levels come from a table beside the executable that
// maps device-name patterns to levels, and that users may edit for devices it does not know.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/call_graph.h"
#include "support/string_list.h"

namespace vantrel {

// The table's file beside the executable, and its one section.
inline constexpr const char* kDeviceStackFileName = "DeviceStacks.ini";
inline constexpr const char* kDeviceStackSection = "ReturnStack";
// The value that marks a stack in RAM.
inline constexpr const char* kSoftwareStackValue = "software";

enum class StackKind : std::uint8_t {
  Unknown,   // no pattern matches the device: depth only
  Hardware,  // a fixed number of levels
  Software,  // a stack in RAM: depth only
};

struct DeviceStackRule {
  std::string Pattern;  // '*' stands for any run of characters; case is ignored
  StackKind Kind = StackKind::Hardware;
  std::uint32_t Levels = 0;  // for a hardware stack
};

struct DeviceStackTable {
  std::vector<DeviceStackRule> Rules;  // file order: the first matching pattern wins
  std::vector<std::string> Warnings;   // entries that were skipped, and why
};

// The table beside the executable.
std::string DefaultDeviceStackFilePath();

// Entries "pattern=levels" in file order (as ReadSectionValues gives them). Levels is a decimal
// number from 1 to 255 or "software" (ignoring case); other entries are skipped with a warning.
DeviceStackTable ParseDeviceStackTable(const StringList& entries);

// The table's section read from an INI file; a missing file gives an empty table.
DeviceStackTable ReadDeviceStackTable(const std::string& file);

// True when name matches pattern: '*' matches any run of characters, other characters match
// themselves ignoring the case of the letters a to z.
bool MatchesDevicePattern(std::string_view pattern, std::string_view name);

struct DeviceStack {
  StackKind Kind = StackKind::Unknown;
  std::uint32_t Levels = 0;  // for a hardware stack
  std::string Pattern;       // the pattern that matched
};

// The first rule whose pattern matches the device name; an empty name matches nothing.
DeviceStack LookUpDeviceStack(const DeviceStackTable& table, std::string_view deviceName);

// The worst case held against the device's stack.
struct StackVerdict {
  std::optional<std::uint32_t> LevelsUsed;       // nothing: unbounded (recursion)
  std::optional<std::uint32_t> LevelsAvailable;  // only for a hardware stack
  // Only for a hardware stack: the worst case needs more levels than it has (always so for an
  // unbounded depth).
  std::optional<bool> Exceeds;
  std::uint32_t ExceedsBy = 0;  // levels beyond the stack, for a bounded worst case
};
StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack);

}  // namespace vantrel
