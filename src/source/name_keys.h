#pragma once
// Hashing and equality that follow the two ways names are compared: the ASCII upper-case form
// (the analysis's own lookups) and the Latin-1 case folding of the string list's lookup. With
// them a hash table answers "is this name there" exactly as the linear lookups do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace name_keys_detail {

template <class Fold>
std::size_t FoldedHash(std::string_view text, Fold fold) noexcept {
  // FNV-1a over the folded bytes: names are short, so a byte loop is as fast as anything.
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) {
    hash ^= fold(static_cast<unsigned char>(c));
    hash *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace name_keys_detail

// The hashes are not declared noexcept on purpose: the standard library then stores each key's
// hash in its node instead of hashing the key again while it walks a bucket.

// Keys equal when their ASCII upper-case forms are equal.
struct UpperHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return name_keys_detail::FoldedHash(text, [](unsigned char c) {
      return static_cast<unsigned char>(UpperChar(static_cast<char>(c)));
    });
  }
};
struct UpperEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return EqualsUpper(a, b);
  }
};

// Keys equal when the string list's own lookup takes them as equal.
struct Latin1Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return name_keys_detail::FoldedHash(text, FoldCaseLatin1);
  }
};
struct Latin1Equal {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return EqualsIgnoringCaseLatin1(a, b);
  }
};

// The entries of a list that only ExtractIdentifiers fills, as the list's lookup sees them.
using ListLookupKeys = std::unordered_set<std::string, Latin1Hash, Latin1Equal>;

// Trimmed names under the ASCII upper-case comparison (ContainsName's view of a list).
using UpperNameSet = std::unordered_set<std::string_view, UpperHash, UpperEqual>;

}  // namespace vantrel
