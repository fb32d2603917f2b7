/*
 * Lets a byte-exact hash answer a case-blind search: list entries and sought texts pass through
 * the same fold before they meet in the table.
 */
#include "listing/name_index.h"

#include "support/tuv_strings.h"

namespace vantrel {

void FoldInto(std::string_view text, std::string& target) {
  target.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    target[i] = static_cast<char>(FoldCaseLatin1(static_cast<unsigned char>(text[i])));
  }
}

void UpperInto(std::string_view text, std::string& target) {
  target.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) target[i] = UpperChar(text[i]);
}

FoldedListIndex::FoldedListIndex(const StringList& list) : firstIndex_(list.Count()) {
  // Inserting in list order keeps the first of several entries that fold alike.
  for (std::size_t i = 0; i < list.Count(); ++i) {
    FoldInto(list[i], folded_);
    // Insert copies the key into the table's own arena, so the next entry may overwrite folded_.
    firstIndex_.Insert(folded_, static_cast<std::uint32_t>(i));
  }
}

// Though const, this writes the shared buffer folded_, so threads must not search one index at
// once.
long FoldedListIndex::IndexOf(std::string_view text) const {
  FoldInto(text, folded_);
  const std::uint32_t* found = firstIndex_.Find(folded_);
  return found == nullptr ? -1 : static_cast<long>(*found);
}

}  // namespace vantrel
