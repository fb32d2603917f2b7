#pragma once
// The listing analysis: routine table, module list, variable table, ownership, global names.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/progress.h"
#include "support/string_list.h"

namespace vantrel {

inline constexpr std::string_view kRoutinesHeader = "//** Routines locations **";
inline constexpr std::string_view kVariablesHeader = "//** Variables locations **";
// 16-bit listings add a third section after the variables: the constants kept in program
// memory, in the variables' row format. A label list ("//** Label List: **") may end the
// listing; it is read by nothing, and its header ends the section before it like any other.
inline constexpr std::string_view kConstantsHeader = "//** Constants locations **";

struct SectionRange {
  std::uint32_t FirstDataLine = 0;  // 0: no such section
  std::uint32_t LastDataLine = 0;
  friend bool operator==(const SectionRange&, const SectionRange&) = default;
};

// The data lines of the section whose trimmed header line equals header.
SectionRange LocateSection(const StringList& lines, std::string_view header);

// The sections of a listing, found in one pass over its lines instead of one pass each.
struct ListingSections {
  SectionRange Routines;
  SectionRange Variables;
  SectionRange Constants;  // 0 and 0: the listing has none (8-bit listings never do)
};
ListingSections LocateListingSections(const StringList& lines);

// Appends name to the module list unless an entry equals it exactly.
void AddModule(std::vector<ModuleItem>& modules, std::string_view name);

// Rebuilds RoutineTable, ModuleList, VariableTable, ConstantTable and GlobalNames of tables from the
// listing's lines and the hide list. A failure ends it at once; the tables keep what they held
// at that moment. progress hears the listing line each step has reached, of all lines.
void AnalyseListing(const StringList& listingLines, const StringList& hideList,
                    ListingTables& tables, const Progress& progress = {});

// The steps, each usable on its own (tests, benchmarks); AnalyseListing runs them in this order
// after its reset. The two reads and CollectGlobalNames empty the tables they fill first.
void ReadRoutineSection(const StringList& listingLines, ListingTables& tables);
void ReadVariableSection(const StringList& listingLines, const StringList& hideList,
                         ListingTables& tables);
// The same reads of a section already located.
void ReadRoutineSection(const StringList& listingLines, const SectionRange& range,
                        ListingTables& tables);
void ReadVariableSection(const StringList& listingLines, const SectionRange& range,
                         const StringList& hideList, ListingTables& tables);
// The constants section into ConstantTable by the variables section's row rules (hidden names
// and sizes of 0 left out, the same failures at the same places), in the section's order.
void ReadConstantSection(const StringList& listingLines, const SectionRange& range,
                         const StringList& hideList, ListingTables& tables);
// The traces of locals in the code part (LocalTrace) into LocalTraces; the routine table must
// be read. One pass over the code part, each marker line's text read again only for a routine
// that opens a frame.
void ReadLocalTraces(const StringList& listingLines, const ListingSections& sections,
                     ListingTables& tables);
void SortVariableTable(ListingTables& tables);
void ResolveOwnership(ListingTables& tables);
void CollectGlobalNames(ListingTables& tables);

}  // namespace vantrel
