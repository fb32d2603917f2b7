#pragma once
// Whole-word matching on source lines and identifier extraction.

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "model/listing_tables.h"
#include "model/unit_state.h"
#include "support/name_table.h"
#include "support/string_list.h"

namespace vantrel {

// The entries of a list that only ExtractIdentifiers fills, as the list's lookup sees them.
using ListLookupKeys = NameSet<Latin1Fold>;

// Trimmed names under the ASCII upper-case comparison (ContainsName's view of a list); the
// views point into the list they were taken from.
using UpperNameSet = NameViewSet<UpperFold>;

class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<char> chars) {
    for (char c : chars) bits_.set(static_cast<unsigned char>(c));
  }
  bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

// 1-based position of word in the trimmed, upper-cased line, or 0.
std::size_t FindWord(const UnitState& unit, std::size_t lineIndex, std::string_view word,
                     const CharSet& beforeChars, const CharSet& afterChars);

bool IsReservedWord(std::string_view text);

// Appends each identifier of text that list does not hold yet (the list's own lookup).
void ExtractIdentifiers(std::string_view text, StringList& list);

// The same for a list that only these calls have filled since it was emptied: known mirrors
// the list's entries, so "already in the list" is one hash lookup instead of a list scan.
// With unitNames, a word after a "." is a record's field and left out, unless the word before
// the "." is a unit's name ("Socket[j].Dest_Mac" gives Socket and j; "Motor.Speed" gives Motor
// and Speed, unit Motor's global); the second dot of a range ("Low..High") is no field's.
void ExtractIdentifiers(std::string_view text, StringList& list, ListLookupKeys& known,
                        const UpperNameSet* unitNames = nullptr);

bool ContainsName(std::string_view name, const StringList& list);
long IndexOfName(std::string_view name, const StringList& list);
long IndexOfRoutine(std::string_view name, const TProcedureList& routines);

}  // namespace vantrel
