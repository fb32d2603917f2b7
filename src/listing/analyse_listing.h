#pragma once
// The listing analysis: routine table, module list, variable table, ownership, global names.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/event_pump.h"
#include "support/string_list.h"

namespace vantrel {

inline constexpr std::string_view kRoutinesHeader = "//** Routines locations **";
inline constexpr std::string_view kVariablesHeader = "//** Variables locations **";

struct SectionRange {
  std::uint32_t FirstDataLine = 0;  // 0: no such section
  std::uint32_t LastDataLine = 0;
  friend bool operator==(const SectionRange&, const SectionRange&) = default;
};

// The data lines of the section whose trimmed header line equals header.
SectionRange LocateSection(const StringList& lines, std::string_view header, EventPump& pump);

// Both sections of a listing, found in one pass over its lines instead of one pass each. The pump
// is called as LocateSection(lines, kRoutinesHeader, pump) calls it; VariablesPumpCalls is how
// often LocateSection(lines, kVariablesHeader, pump) would have called it, made up by the caller
// where that search would have run, so a reload yields exactly as often and in the same order.
struct ListingSections {
  SectionRange Routines;
  SectionRange Variables;
  std::size_t VariablesPumpCalls = 0;
};
ListingSections LocateListingSections(const StringList& lines, EventPump& pump);

// Appends name to the module list unless an entry equals it exactly.
void AddModule(std::vector<ModuleItem>& modules, std::string_view name);

// Rebuilds RoutineTable, ModuleList, VariableTable and GlobalNames of tables from the
// listing's lines and the hide list. A failure ends it at once; the tables keep what they held
// at that moment.
void AnalyseListing(const StringList& listingLines, const StringList& hideList,
                    ListingTables& tables, EventPump& pump);

// The steps, each usable on its own (tests, benchmarks); AnalyseListing runs them in this order
// after its reset. The two reads and CollectGlobalNames empty the tables they fill first.
void ReadRoutineSection(const StringList& listingLines, ListingTables& tables, EventPump& pump);
void ReadVariableSection(const StringList& listingLines, const StringList& hideList,
                         ListingTables& tables, EventPump& pump);
// The same reads of a section already located.
void ReadRoutineSection(const StringList& listingLines, const SectionRange& range,
                        ListingTables& tables, EventPump& pump);
void ReadVariableSection(const StringList& listingLines, const SectionRange& range,
                         const StringList& hideList, ListingTables& tables, EventPump& pump);
void SortVariableTable(ListingTables& tables);
void ResolveOwnership(ListingTables& tables);
void CollectGlobalNames(ListingTables& tables);

}  // namespace vantrel
