/*
 * Adds up RAM use from the variable table and ROM use from the routine table, grouped by module
 * and, for RAM, by routine. SummariseRam counts both plain sums and, through DistinctBytes, the
 * bytes left once overlapping ranges are merged. For ROM, ReadRoutineLocations first collects
 * address and size texts from the listing, and SummariseRom pairs them with the routine table by
 * position, so both must come from the same listing. Groups are collected in first-seen order and
 * sorted by size at the end.
 */
#include "project/memory_summary.h"

#include <algorithm>
#include <optional>

#include "listing/analyse_listing.h"
#include "listing/data_line.h"
#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// Keeps the low 29 bits: 0x20000010 becomes 0x10.
constexpr std::uint32_t kAddressMask = 0x1FFFFFFFu;

// Groups in first-seen order, looked up by a key.
template <class Group>
class Groups {
 public:
  // Sets added when the key is new, so that the caller can fill in the group's names. The
  // reference holds only until the next call that adds a group, as the vector may then move its
  // elements.
  Group& At(std::string_view key, bool& added) {
    const auto [slot, isNew] = InsertName(index_, key, static_cast<std::uint32_t>(groups_.size()));
    added = isNew;
    if (isNew) groups_.emplace_back();
    return groups_[*slot];
  }
  std::vector<Group>& All() { return groups_; }

 private:
  NameMap<std::uint32_t> index_;
  std::vector<Group> groups_;
};

template <class Item>
void LargestFirst(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.Bytes > b.Bytes; });
}

std::optional<std::uint32_t> ConvertAddress(std::string_view text) {
  try {
    return static_cast<std::uint32_t>(StrToInt64(TrimView(text)) & kAddressMask);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

std::optional<std::uint32_t> ConvertSize(std::string_view text) {
  try {
    const std::int32_t size = StrToInt32(TrimView(text));
    // Cast to unsigned, a size of -1 would count as 4294967295 bytes.
    if (size < 0) return std::nullopt;
    return static_cast<std::uint32_t>(size);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

}  // namespace

// Sweeps the ranges by start address and adds only what reaches past coveredTo. Ranges of 4 bytes
// at 10, 6 at 12 and 2 at 13 add 4, 4 and 0, so 8 bytes instead of 12. The ranges are taken by
// value because they are sorted here.
std::uint64_t DistinctBytes(std::vector<AddressRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.Address < b.Address; });
  std::uint64_t total = 0;
  std::uint64_t coveredTo = 0;  // the end of the ranges counted so far
  for (const AddressRange& r : ranges) {
    const std::uint64_t end = r.Address + r.Size;
    const std::uint64_t start = std::max(r.Address, coveredTo);
    // For a range inside earlier ones start lies beyond end, and the unsigned difference would
    // wrap.
    if (end > start) total += end - start;
    coveredTo = std::max(coveredTo, end);
  }
  return total;
}

RamSummary SummariseRam(const std::vector<VariableItem>& variableTable) {
  RamSummary summary;
  std::vector<AddressRange> all;
  all.reserve(variableTable.size());
  Groups<RoutineRam> routines;
  Groups<ModuleRam> modules;
  // Runs parallel to the module groups: entry m holds the ranges of group m.
  std::vector<std::vector<AddressRange>> moduleRanges;
  std::string key;
  for (const VariableItem& v : variableTable) {
    summary.Bytes += v.Size;
    all.push_back({v.Address, v.Size});
    bool added = false;
    if (!v.Routine.empty()) {
      // Module and routine together: two modules may each have a routine of one name.
      key = v.Module;
      // The NUL keeps the two names apart; without it "AB" with "C" and "A" with "BC" would share
      // a key.
      key += '\0';
      key += v.Routine;
      RoutineRam& routine = routines.At(key, added);
      if (added) {
        routine.Routine = v.Routine;
        routine.Module = v.Module;
      }
      RamVariable variable;
      variable.Parameter = std::string_view(v.Name).ends_with(kParameterSuffix);
      variable.Name =
          variable.Parameter
              ? v.Name.substr(0, v.Name.size() - std::string_view(kParameterSuffix).size())
              : v.Name;
      variable.Size = v.Size;
      variable.Address = v.Address;
      routine.Bytes += v.Size;
      routine.Variables.push_back(std::move(variable));
      // A routine's variable stays out of the module figures and the globals, so the module and
      // routine bytes together make up summary.Bytes.
      continue;
    }
    ModuleRam& module = modules.At(v.Module, added);
    if (added) {
      module.Module = v.Module;
      moduleRanges.emplace_back();
    }
    module.Bytes += v.Size;
    ++module.Variables;
    // The group's offset in its vector is its number, which also selects its ranges.
    moduleRanges[static_cast<std::size_t>(&module - modules.All().data())].push_back(
        {v.Address, v.Size});
    summary.Globals.push_back({v.Name, v.Module, v.Size, v.Address});
  }
  summary.DistinctBytes = DistinctBytes(std::move(all));
  for (std::size_t m = 0; m < modules.All().size(); ++m) {
    // Must run before the modules are sorted, while their order still matches moduleRanges.
    modules.All()[m].DistinctBytes = DistinctBytes(std::move(moduleRanges[m]));
  }
  summary.ByModule = std::move(modules.All());
  summary.ByRoutine = std::move(routines.All());
  LargestFirst(summary.ByModule);
  LargestFirst(summary.ByRoutine);
  return summary;
}

std::vector<RoutineLocation> ReadRoutineLocations(const StringList& listingLines) {
  std::vector<RoutineLocation> locations;
  const SectionRange range = LocateSection(listingLines, kRoutinesHeader);
  if (range.FirstDataLine == 0 || range.LastDataLine == 0) return locations;
  for (std::size_t i = range.FirstDataLine; i <= range.LastDataLine && i < listingLines.Count();
       ++i) {
    std::optional<DataLine> line;
    try {
      line = SplitDataLine(listingLines[i]);
    } catch (const RangeError&) {
      break;  // the listing analysis stopped at this line too
    }
    // A line that yields no data adds no entry, since an extra one would shift all later locations
    // against the routine table.
    if (line) locations.push_back({std::string(line->address), std::string(line->size)});
  }
  return locations;
}

RomSummary SummariseRom(const TProcedureList& routineTable,
                        const std::vector<RoutineLocation>& locations) {
  RomSummary summary;
  Groups<ModuleRom> modules;
  for (std::size_t row = 0; row < routineTable.size(); ++row) {
    const ProcedureItem& routine = routineTable[row];
    std::optional<std::uint32_t> address;
    std::optional<std::uint32_t> size;
    // Rows beyond the end of the locations keep both values unset and so land in Unreadable.
    if (row < locations.size()) {
      address = ConvertAddress(locations[row].Address);
      size = ConvertSize(locations[row].Size);
    }
    if (!address || !size) {
      summary.Unreadable.push_back(routine.Name);
      continue;
    }
    summary.Routines.push_back({routine.Name, routine.Module, *address, *size});
    summary.Bytes += *size;
    bool added = false;
    ModuleRom& module = modules.At(routine.Module, added);
    if (added) module.Module = routine.Module;
    module.Bytes += *size;
    ++module.Routines;
  }
  summary.ByModule = std::move(modules.All());
  LargestFirst(summary.ByModule);
  std::stable_sort(summary.Routines.begin(), summary.Routines.end(),
                   [](const RomRoutine& a, const RomRoutine& b) { return a.Size > b.Size; });
  return summary;
}

}  // namespace vantrel
