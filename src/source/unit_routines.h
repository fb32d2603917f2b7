#pragma once
// The unit's routines, their start lines and their display order.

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

}  // namespace vantrel
