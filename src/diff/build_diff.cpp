/*
 * Compares two build snapshots and returns the differences as plain values, ready to be drawn.
 * Routines and variables are each walked twice: over the new build for what was added or resized,
 * then over the old one for what is gone. Totals, stack depth and eliminated locals follow, with
 * notes where a figure cannot be compared fairly. The growth check then tests the figures asked
 * about against the snapshots themselves. A separate function tells whether the two snapshots
 * belong together at all.
 */
#include "diff/build_diff.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/folders.h"
#include "support/string_list.h"

namespace vantrel {

namespace {

// Both values become signed before the subtraction, so a shrink from 100 to 60 gives -40 where
// unsigned arithmetic would wrap to a huge number.
std::int64_t Change(std::uint64_t from, std::uint64_t to) {
  return static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
}

SizeChange Changed(std::string owner, std::string name, std::optional<std::uint32_t> oldSize,
                   std::optional<std::uint32_t> newSize) {
  SizeChange c{std::move(owner), std::move(name), oldSize, newSize, std::nullopt};
  if (oldSize && newSize) c.change = Change(*oldSize, *newSize);
  return c;
}

// An absent size counts as 0, so an added or removed entry scales the list by the one size it has:
// after entries of 120 to 80 and none to 150, largest is 150.
void Add(SizeChanges& list, SizeChange change) {
  list.largest = std::max<std::uint64_t>(
      list.largest, std::max(change.oldSize.value_or(0), change.newSize.value_or(0)));
  list.entries.push_back(std::move(change));
}

TotalChange Total(std::uint64_t oldValue, std::uint64_t newValue) {
  return {oldValue, newValue, Change(oldValue, newValue), std::max(oldValue, newValue)};
}

template <typename T>
std::optional<std::int64_t> ChangeOfBoth(const std::optional<T>& from, const std::optional<T>& to) {
  if (from && to) return Change(*from, *to);
  return std::nullopt;
}

}  // namespace

BuildDiff CompareBuilds(const BuildSnapshot& o, const BuildSnapshot& n,
                        const std::vector<std::string>& failIfGrows) {
  BuildDiff d;
  d.oldBuild = {o.file, o.fromJson};
  d.newBuild = {n.file, n.fromJson};
  // Routines are matched by name alone: one that moved to another module at the same size is not
  // listed, and one that also changed size appears under its new module.
  for (const auto& [name, r] : n.routines) {
    const auto it = o.routines.find(name);
    if (it == o.routines.end()) {
      Add(d.routinesAdded, Changed(r.module, name, std::nullopt, r.size));
    } else if (it->second.size != r.size) {
      Add(d.routinesChanged, Changed(r.module, name, it->second.size, r.size));
    }
  }
  for (const auto& [name, r] : o.routines) {
    if (!n.routines.contains(name)) {
      Add(d.routinesRemoved, Changed(r.module, name, r.size, std::nullopt));
    }
  }
  // The key is owner and name together, so a variable whose owner changed shows up as one removed
  // and one added, even at the same size.
  for (const auto& [key, size] : n.variables) {
    const auto it = o.variables.find(key);
    if (it == o.variables.end()) {
      Add(d.variablesAdded, Changed(key.first, key.second, std::nullopt, size));
    } else if (it->second != size) {
      Add(d.variablesChanged, Changed(key.first, key.second, it->second, size));
    }
  }
  for (const auto& [key, size] : o.variables) {
    if (!n.variables.contains(key)) {
      Add(d.variablesRemoved, Changed(key.first, key.second, size, std::nullopt));
    }
  }
  d.ramBytes = Total(o.ramBytes, n.ramBytes);
  d.ramDistinctBytes = Total(o.ramDistinctBytes, n.ramDistinctBytes);
  d.romBytes = Total(o.romBytes, n.romBytes);
  d.stackDepth = {{o.stackLevels, o.stackUnbounded},
                  {n.stackLevels, n.stackUnbounded},
                  ChangeOfBoth(o.stackLevels, n.stackLevels)};
  // Only where a side's stack lives in RAM, so that other diffs keep their shape.
  if (o.stackBytes || n.stackBytes) {
    d.stackBytes = {o.stackBytes, n.stackBytes, ChangeOfBoth(o.stackBytes, n.stackBytes)};
  }

  for (const BuildSnapshot* b : {&o, &n}) {
    // Two snapshots that count RAM the same way compare fairly, so the note is given only when
    // they differ, and then names the side that counts everything.
    if (o.ramKindsApart != n.ramKindsApart && !b->ramKindsApart) {
      d.notes.push_back("RAM of " + b->file +
                        " is every row of its variables section: the report was written before "
                        "data RAM was told apart from registers and constants, so its RAM "
                        "figures count them too");
    }
    if (b->stackUnknownWhy) {
      d.notes.push_back("Stack depth of " + b->file + " is unknown: " + *b->stackUnknownWhy);
    }
  }
  if (o.eliminated && n.eliminated) {
    // Both lists exist from here on even if they stay empty: empty means compared and nothing
    // found, no value means not compared.
    auto& became = d.becameEliminated.emplace();
    auto& stopped = d.stoppedBeingEliminated.emplace();
    for (const auto& [routine, locals] : *n.eliminated) {
      const auto it = o.eliminated->find(routine);
      // A routine only one build has is left out, since its locals have no earlier or later state
      // to compare with.
      if (it == o.eliminated->end()) continue;
      // Sets drop repeated names and give name order. With a, b before and b, c after, c became
      // eliminated and a stopped being so.
      const std::set<std::string> before(it->second.begin(), it->second.end());
      const std::set<std::string> after(locals.begin(), locals.end());
      for (const std::string& l : after) {
        if (!before.contains(l)) Add(became, Changed(routine, l, std::nullopt, std::nullopt));
      }
      for (const std::string& l : before) {
        if (!after.contains(l)) Add(stopped, Changed(routine, l, std::nullopt, std::nullopt));
      }
    }
  } else {
    d.notes.push_back(
        "Eliminated locals are not compared: they come from the unit's analysis, which only a "
        "JSON report holds (a listing alone tells the variables the compiler kept, compared "
        "above)");
  }

  for (const std::string& figure : failIfGrows) {
    bool grew = false;
    // The distinct bytes decide here, not ramBytes, so a rise in the latter alone does not count
    // as growth.
    if (figure == "ram") grew = n.ramDistinctBytes > o.ramDistinctBytes;
    if (figure == "rom") grew = n.romBytes > o.romBytes;
    if (figure == "stack") {
      // Levels, and the bytes where the stack lives in RAM: either growing is the stack's.
      grew = (n.stackUnbounded && !o.stackUnbounded && !o.stackUnknownWhy) ||
             (n.stackLevels && o.stackLevels && *n.stackLevels > *o.stackLevels) ||
             (n.stackBytes && o.stackBytes && *n.stackBytes > *o.stackBytes);
      if (o.stackUnknownWhy || n.stackUnknownWhy) {
        d.notes.push_back(
            "--fail-if-grows stack: the depth of one build is unknown, so it is "
            "not held against the limit");
      }
    }
    if (grew && std::find(d.grew.begin(), d.grew.end(), figure) == d.grew.end()) {
      d.grew.push_back(figure);
    }
  }
  return d;
}

std::optional<std::string> OtherProjectReason(const BuildSnapshot& o, const BuildSnapshot& n) {
  const auto stem = [](std::string_view name) { return WithoutExtensionOf(name); };
  const auto differ = [](std::string_view a, std::string_view b) {
    // An empty name on either side never counts as a difference, so a snapshot that lacks its
    // project or device can still be compared.
    return !a.empty() && !b.empty() && !EqualsIgnoringCaseLatin1(a, b);
  };
  // One difference is enough: the same project built for two devices is refused as well. The
  // message then names project and device of both sides, whichever of them differed.
  if (!differ(stem(o.projectFile), stem(n.projectFile)) && !differ(o.device, n.device)) {
    return std::nullopt;
  }
  const auto whose = [](const BuildSnapshot& b) {
    return "project " + (b.projectFile.empty() ? std::string("(not named)") : b.projectFile) +
           ", device " + (b.device.empty() ? std::string("(not named)") : b.device);
  };
  return o.file + " is a build of " + whose(o) + "; " + n.file + " of " + whose(n) +
         ": give --allow-other-project to compare them all the same";
}

}  // namespace vantrel
