/*
 * Adds up the RAM and ROM a listing's tables account for and words the totals. SummariseRam drops
 * repeated rows, sorts each variable by kind, and collects address ranges beside the plain sums so
 * that DistinctBytes can count shared addresses once. SummariseRom sums routine sizes in the
 * device's own unit, which RomBytes converts only when a text needs bytes. Both group by owner in
 * first-seen order and then sort the largest first, so equal sizes keep the table's order.
 */
#include "analysis/memory_summary.h"

#include <algorithm>
#include <optional>
#include <string>

#include "listing/analyse_listing.h"
#include "listing/data_line.h"
#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// Groups in first-seen order, looked up by a key.
template <class Group>
class Groups {
 public:
  // The index stores positions rather than pointers because the vector may move as it grows. For
  // the same reason the returned reference holds only until the next call that adds a group. When
  // added comes back true the group is blank, and the caller must fill in its names.
  Group& At(std::string_view key, bool& added) {
    const auto [slot, isNew] = InsertName(index_, key, static_cast<std::uint32_t>(groups_.size()));
    added = isNew;
    if (isNew) groups_.emplace_back();
    return groups_[*slot];
  }
  // Handed out for changing: once a caller has sorted or moved the vector, the index no longer
  // matches it and At must not be called again.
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

}  // namespace

// Takes its own copy because it has to sort the ranges. Sorted by address, each range can add only
// the part beyond what is already covered. Four bytes at 0x20 and four at 0x22 give 4 + 2 = 6, and
// a range inside an earlier one adds nothing.
std::uint64_t DistinctBytes(std::vector<AddressRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.Address < b.Address; });
  std::uint64_t total = 0;
  std::uint64_t coveredTo = 0;  // the end of the ranges counted so far
  for (const AddressRange& r : ranges) {
    const std::uint64_t end = r.Address + r.Size;
    const std::uint64_t start = std::max(r.Address, coveredTo);
    if (end > start) total += end - start;
    // The maximum matters when a short range lies inside a longer one: taking its end would move
    // the mark back and count the following bytes twice.
    coveredTo = std::max(coveredTo, end);
  }
  return total;
}

namespace {

template <class Item>
void LargestSizeFirst(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.Size > b.Size; });
}

// Bytes counts overlapping variables in full. DistinctBytes of the total is left alone here and is
// worked out from the collected ranges after the last row.
void Count(RamKindTotal& total, std::vector<AddressRange>& ranges, const VariableItem& v) {
  total.Bytes += v.Size;
  ++total.Variables;
  ranges.push_back({v.Address, v.Size});
}

}  // namespace

RamSummary SummariseRam(const std::vector<VariableItem>& variableTable, const DeviceInfo& device,
                        const std::vector<VariableItem>& constantTable) {
  RamSummary summary;
  summary.Capacity = device.RamBytes;
  std::vector<AddressRange> all;
  std::vector<AddressRange> data;
  std::vector<AddressRange> workCells;
  std::vector<AddressRange> registers;
  std::vector<AddressRange> constants;
  all.reserve(variableTable.size());
  data.reserve(variableTable.size());
  Groups<RoutineRam> routines;
  Groups<ModuleRam> modules;
  std::vector<std::vector<AddressRange>> moduleRanges;
  // A row named twice by one owner at one address is one variable.
  NameMap<std::uint32_t> seen;
  std::string key;
  for (const VariableItem& v : variableTable) {
    // The zero bytes keep the parts apart, so that module "ab" with routine "c" does not meet
    // module "a" with routine "bc". The address is part of the key, so rows of one name at
    // different addresses stay separate variables.
    key = v.Module;
    key += '\0';
    key += v.Routine;
    key += '\0';
    key += v.Name;
    key += '\0';
    key.append(reinterpret_cast<const char*>(&v.Address), sizeof v.Address);
    // The check comes before any sum, so a repeated row touches neither the totals nor the lists.
    if (!InsertName(seen, key, 0u).second) continue;
    summary.Bytes += v.Size;
    all.push_back({v.Address, v.Size});
    const RamKind kind = ClassifyVariable(device, v);
    const GlobalRam row{v.Name, v.Module, v.Size, v.Address, v.Routine};
    switch (kind) {
      case RamKind::Register:
        Count(summary.Registers, registers, v);
        summary.RegisterVariables.push_back(row);
        continue;
      case RamKind::Constant:
        Count(summary.Constants, constants, v);
        summary.ConstantVariables.push_back(row);
        continue;
      case RamKind::WorkCell:
        // A work cell counts in Data and again in WorkCells, so WorkCells is a part of Data and
        // the two must not be added. Like registers and constants, it goes to its own list and to
        // no module or routine.
        Count(summary.Data, data, v);
        Count(summary.WorkCells, workCells, v);
        summary.CompilerCells.push_back(row);
        continue;
      case RamKind::Data:
        Count(summary.Data, data, v);
        break;
    }
    bool added = false;
    if (!v.Routine.empty()) {
      // Module and routine together: two modules may each have a routine of one name.
      key = v.Module;
      key += '\0';
      key += v.Routine;
      // The key buffer can be reused here because the row has already been entered in seen.
      RoutineRam& routine = routines.At(key, added);
      if (added) {
        routine.Routine = v.Routine;
        routine.Module = v.Module;
      }
      RamVariable variable;
      // The suffix serves only as a mark: it becomes the Parameter flag and is cut from the name
      // that is kept.
      variable.Parameter = std::string_view(v.Name).ends_with(kParameterSuffix);
      variable.Name =
          variable.Parameter
              ? v.Name.substr(0, v.Name.size() - std::string_view(kParameterSuffix).size())
              : v.Name;
      variable.Size = v.Size;
      variable.Address = v.Address;
      routine.Bytes += v.Size;
      routine.Variables.push_back(std::move(variable));
      continue;
    }
    ModuleRam& module = modules.At(v.Module, added);
    if (added) {
      module.Module = v.Module;
      // Grows in step with the module groups, so that one position serves both vectors.
      moduleRanges.emplace_back();
    }
    module.Bytes += v.Size;
    ++module.Variables;
    // The module's position is recovered from its address within the group vector. This works
    // because At returns a reference into that vector and nothing has been added since.
    moduleRanges[static_cast<std::size_t>(&module - modules.All().data())].push_back(
        {v.Address, v.Size});
    summary.Globals.push_back(row);
  }
  // Constants from their own table join the overall sums and the Constants total, but not Data, so
  // they take nothing from the room for the stack.
  for (const VariableItem& c : constantTable) {
    key = c.Module;
    key += '\0';
    key += c.Name;
    key += '\1';  // apart from the variables' keys: a constant is never one of their rows
    key.append(reinterpret_cast<const char*>(&c.Address), sizeof c.Address);
    if (!InsertName(seen, key, 0u).second) continue;
    summary.Bytes += c.Size;
    all.push_back({c.Address, c.Size});
    Count(summary.Constants, constants, c);
    summary.ConstantVariables.push_back(GlobalRam{c.Name, c.Module, c.Size, c.Address, c.Routine});
  }
  summary.DistinctBytes = DistinctBytes(std::move(all));
  summary.Data.DistinctBytes = DistinctBytes(std::move(data));
  summary.WorkCells.DistinctBytes = DistinctBytes(std::move(workCells));
  summary.Registers.DistinctBytes = DistinctBytes(std::move(registers));
  summary.Constants.DistinctBytes = DistinctBytes(std::move(constants));
  // This must run before the sort below: moduleRanges is in first-seen order, and sorted modules
  // would receive each other's ranges.
  for (std::size_t m = 0; m < modules.All().size(); ++m) {
    modules.All()[m].DistinctBytes = DistinctBytes(std::move(moduleRanges[m]));
  }
  summary.ByModule = std::move(modules.All());
  summary.ByRoutine = std::move(routines.All());
  LargestFirst(summary.ByModule);
  LargestFirst(summary.ByRoutine);
  for (RoutineRam& routine : summary.ByRoutine) LargestSizeFirst(routine.Variables);
  LargestSizeFirst(summary.Globals);
  LargestSizeFirst(summary.CompilerCells);
  LargestSizeFirst(summary.RegisterVariables);
  LargestSizeFirst(summary.ConstantVariables);
  return summary;
}

std::optional<std::uint64_t> PercentOf(std::uint64_t used, std::optional<std::uint64_t> capacity) {
  if (!capacity || *capacity == 0) return std::nullopt;
  // Whole times and the rest apart, so that no product leaves 64 bits: the capacity is taken
  // to at most 32 bits (a ROM of 4 GiB or more scaled down with the rest, which a whole
  // percent does not see), and a hostile listing's sum is capped where no device comes near.
  const std::uint64_t whole = std::min<std::uint64_t>(used / *capacity, 1'000'000'000'000);
  // The rest is rounded to the nearest percent, with halves going up. For 2 of 3 the whole part is
  // 0 and the rest gives (400 + 3) / 6 = 67; for 1 of 200 it gives (200 + 200) / 400 = 1.
  std::uint64_t rest = used % *capacity;
  std::uint64_t scaled = *capacity;
  while (scaled > 0xFFFFFFFFu) {
    // Capacity and rest are halved together, which keeps their ratio apart from the bits shifted
    // out.
    scaled >>= 1;
    rest >>= 1;
  }
  return whole * 100 + (rest * 200 + scaled) / (2 * scaled);
}

std::optional<std::uint64_t> StackRoom(const RamSummary& ram) {
  if (!ram.Capacity) return std::nullopt;
  // Variables beyond the capacity give 0 instead of wrapping around. Only the Data ranges are
  // subtracted, each shared byte once; registers and listed constants are left out.
  return *ram.Capacity > ram.Data.DistinctBytes ? *ram.Capacity - ram.Data.DistinctBytes : 0;
}

std::string DataRamText(const RamSummary& ram) {
  std::string text = "data RAM " + WithThousands(ram.Data.DistinctBytes);
  // PercentOf gives nothing for an unknown or zero capacity, so the capacity can be read inside
  // this branch.
  if (const auto percent = PercentOf(ram.Data.DistinctBytes, ram.Capacity)) {
    text += " of " + WithThousands(*ram.Capacity) + " B (" + std::to_string(*percent) + "%)";
  } else {
    text += " B";
  }
  return text;
}

RomSummary SummariseRom(const TProcedureList& routineTable, const DeviceInfo& device) {
  RomSummary summary;
  summary.Unit = device.Unit;
  summary.Capacity = device.RomSize;
  Groups<ModuleRom> modules;
  for (std::size_t row = 0; row < routineTable.size(); ++row) {
    const ProcedureItem& routine = routineTable[row];
    const std::optional<std::uint32_t> address = routine.Address;
    const std::optional<std::uint32_t> size = routine.Size;
    // Such a routine is only named in Unreadable. It adds nothing to Units, to its module or to
    // the list of routines, so the totals cover only rows with both figures.
    if (!address || !size) {
      summary.Unreadable.push_back(routine.Name);
      continue;
    }
    summary.Routines.push_back({routine.Name, routine.Module, *address, *size});
    // Sizes are summed as they stand: unlike the RAM summary, repeated rows and overlapping
    // addresses are not filtered out.
    summary.Units += *size;
    bool added = false;
    ModuleRom& module = modules.At(routine.Module, added);
    if (added) module.Module = routine.Module;
    module.Units += *size;
    ++module.Routines;
  }
  summary.ByModule = std::move(modules.All());
  // Modules are ordered here by Units, since the shared helpers compare Bytes or Size.
  std::stable_sort(summary.ByModule.begin(), summary.ByModule.end(),
                   [](const ModuleRom& a, const ModuleRom& b) { return a.Units > b.Units; });
  LargestSizeFirst(summary.Routines);
  return summary;
}

std::optional<std::uint64_t> RomBytes(std::uint64_t units, RomUnit unit) {
  // Whole bytes for every eight words, then the rest's bits rounded up: no product leaves 64
  // bits whatever the listing sums.
  const auto bits = [](std::uint64_t words, std::uint64_t width) {
    // Eight words of any width fill exactly width bytes, so only the remainder needs rounding. Ten
    // 14-bit words give 14 + (28 + 7) / 8 = 18 bytes, which is 140 bits rounded up.
    return words / 8 * width + (words % 8 * width + 7) / 8;
  };
  switch (unit) {
    case RomUnit::Word12:
      return bits(units, 12);
    case RomUnit::Word14:
      return bits(units, 14);
    case RomUnit::Byte:
      return units;
    case RomUnit::Pc16:
      // Two units make one 24-bit instruction, so 5 units become 3 instructions and 9 bytes.
      return bits(RomInstructions(units), 24);
    case RomUnit::Unknown:
      break;
  }
  return std::nullopt;
}

// Rounds an odd count up without computing units + 1, which would wrap at the largest value.
std::uint64_t RomInstructions(std::uint64_t units) { return units / 2 + units % 2; }

std::string RomAmountText(std::uint64_t units, RomUnit unit) {
  switch (unit) {
    case RomUnit::Word12:
      return WithThousands(units) + (units == 1 ? " word (12-bit)" : " words (12-bit)");
    case RomUnit::Word14:
      return WithThousands(units) + (units == 1 ? " word (14-bit)" : " words (14-bit)");
    case RomUnit::Byte:
      return WithThousands(units) + " B";
    case RomUnit::Pc16:
    case RomUnit::Unknown:
      break;
  }
  return WithThousands(units) + (units == 1 ? " unit" : " units");
}

std::string RomText(const RomSummary& rom) {
  std::string text = "ROM " + RomAmountText(rom.Units, rom.Unit);
  const auto bytes = RomBytes(rom.Units, rom.Unit);
  const auto percent = PercentOf(rom.Units, rom.Capacity);
  // Reads percent unchecked, so it may be called only where percent has been tested.
  const auto share = [&] { return " (" + std::to_string(*percent) + "%)"; };
  switch (rom.Unit) {
    case RomUnit::Word12:
    case RomUnit::Word14:
      if (percent) text += " of " + WithThousands(*rom.Capacity) + share();
      // RomBytes has no value only for an unknown unit, so bytes can be read in each of the named
      // cases.
      return text + " = " + WithThousands(*bytes) + " B";
    case RomUnit::Byte:
      if (percent) text += " of " + WithThousands(*rom.Capacity) + share();
      return text;
    case RomUnit::Pc16:
      text += " = " + WithThousands(RomInstructions(rom.Units)) +
              " instructions = " + WithThousands(*bytes) + " B";
      // The capacity is turned into bytes to match the figure before it, while the percentage
      // comes from the raw units. A percentage exists only with a capacity, so testing it covers
      // both reads.
      if (percent) text += " of " + WithThousands(*RomBytes(*rom.Capacity, rom.Unit)) + share();
      return text;
    case RomUnit::Unknown:
      break;
  }
  return text + " (unit unknown)";
}

}  // namespace vantrel
