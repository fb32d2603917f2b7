#pragma once
// The unit's routines, their start lines and their display order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/listing_tables.h"
#include "model/unit_state.h"
#include "support/string_list.h"

namespace vantrel {

// The name of a path without folder and without its last extension.
std::string UnitBaseNameOf(std::string_view path);

// Fills the unit's routines (those the listing tables give the unit's module) with their start
// lines, normalising the source lines it looks at; main's start comes from the listing's lines.
void LocateUnitRoutines(const ListingTables& listing, const StringList& listingLines,
                        UnitState& unit);
void SortUnitRoutines(UnitState& unit);

// The 1-based line of the file on disk that holds the heading of the unit routine at index k:
// its start plus the blank lines removed at the top, or for "main" the line the listing names.
// Nothing when no heading was found (start 0: the first line can never hold a heading, since
// headings are looked for only after the line that tells the kind of file).
std::optional<std::uint64_t> HeadingLineInFile(const UnitState& unit, std::size_t k);

// Whether the k-th unit routine's heading declares it an interrupt entry: the word "iv" after
// a ';' of the heading's line or the next ("procedure Timer2_ISR(); iv IVT_ADDR_T2INTERRUPT;"),
// ignoring case and what follows "//".
bool DeclaresInterruptVector(const UnitState& unit, std::size_t k);

}  // namespace vantrel
