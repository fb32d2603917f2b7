#pragma once
// Hash tables keyed by names under one of the three ways the analysis compares names: byte for
// byte, ASCII upper case (the listing's and the source's own lookups) and the Latin-1 case
// folding of the string list's lookup. A table answers "is this name there" exactly as the
// matching linear comparison would, and is asked with a std::string_view, so a lookup never
// builds a string.
//
// Abseil's open-addressing tables are used where the build has them; without them (the Windows
// cross build has no Abseil) the standard unordered containers take the same functors.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#if VANTREL_USE_ABSL
#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#else
#include <unordered_map>
#include <unordered_set>
#endif

#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel {

// The fold policies: each maps a byte to the form under which two names are equal. Both folding
// policies upper-case the ASCII letters, which FoldAscii does for eight bytes at once.
struct ExactFold {
  static unsigned char Fold(unsigned char c) noexcept { return c; }
};
struct UpperFold {
  static unsigned char Fold(unsigned char c) noexcept {
    return static_cast<unsigned char>(UpperChar(static_cast<char>(c)));
  }
};
struct Latin1Fold {
  static unsigned char Fold(unsigned char c) noexcept { return FoldCaseLatin1(c); }
};

namespace name_table_detail {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Up to eight bytes of text from at, as one word (the bytes past the end are 0).
inline std::uint64_t Load(const char* at, std::size_t count) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, count);
  return word;
}

// Eight bytes folded at once: when all are ASCII, "a".."z" lose their 0x20 bit (no byte carries
// into the next: each stays below 0x100 in the sums); otherwise byte by byte.
template <class Policy>
std::uint64_t FoldWord(std::uint64_t word) noexcept {
  if constexpr (std::is_same_v<Policy, ExactFold>) {
    return word;
  } else {
    if ((word & kHighBits) == 0) {
      const std::uint64_t atLeastA = (word + (0x80 - 'a') * kEachByte) & kHighBits;
      const std::uint64_t pastZ = (word + (0x80 - 'z' - 1) * kEachByte) & kHighBits;
      return word ^ ((atLeastA & ~pastZ) >> 2);
    }
    std::uint64_t folded = 0;
    for (int shift = 0; shift < 64; shift += 8) {
      const auto c = static_cast<unsigned char>(word >> shift);
      folded |= std::uint64_t{Policy::Fold(c)} << shift;
    }
    return folded;
  }
}

}  // namespace name_table_detail

// Hash of the folded bytes. A name compared byte for byte is hashed by the library's string hash;
// a folded name eight folded bytes at a time, each word mixed in by a multiply, and the length
// too. The closing steps spread the bits over the whole word, since the open-addressing tables
// take their probe position and a tag from different ends of the hash.
template <class Policy>
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    if constexpr (std::is_same_v<Policy, ExactFold>) {
#if VANTREL_USE_ABSL
      return absl::Hash<std::string_view>{}(text);
#else
      return std::hash<std::string_view>{}(text);
#endif
    } else {
      using namespace name_table_detail;
      std::uint64_t hash = 14695981039346656037ULL ^ (text.size() * 0x9E3779B97F4A7C15ULL);
      std::size_t at = 0;
      for (; at + 8 <= text.size(); at += 8) {
        hash = (hash ^ FoldWord<Policy>(Load(text.data() + at, 8))) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 29;
      }
      if (at < text.size()) {
        hash = (hash ^ FoldWord<Policy>(Load(text.data() + at, text.size() - at))) *
               0xC4CEB9FE1A85EC53ULL;
      }
      hash ^= hash >> 32;
      hash *= 0x9E3779B97F4A7C15ULL;
      hash ^= hash >> 29;
      return static_cast<std::size_t>(hash);
    }
  }
};

template <class Policy>
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if constexpr (std::is_same_v<Policy, ExactFold>) {
      return a == b;  // memcmp, word by word
    } else {
      using namespace name_table_detail;
      if (a.size() != b.size()) return false;
      for (std::size_t at = 0; at < a.size(); at += 8) {
        const std::size_t count = std::min<std::size_t>(8, a.size() - at);
        const std::uint64_t x = Load(a.data() + at, count);
        const std::uint64_t y = Load(b.data() + at, count);
        if (x != y && FoldWord<Policy>(x) != FoldWord<Policy>(y)) return false;
      }
      return true;
    }
  }
};

// Names (owned by the table) to values, and sets of names. A table that owns its keys copies
// safely; NameViewSet keeps views, for a set that lives no longer than the text it indexes.
#if VANTREL_USE_ABSL
template <class Key, class Value, class Hash, class Equal>
using HashMapOf = absl::flat_hash_map<Key, Value, Hash, Equal>;
template <class Key, class Hash, class Equal>
using HashSetOf = absl::flat_hash_set<Key, Hash, Equal>;
#else
template <class Key, class Value, class Hash, class Equal>
using HashMapOf = std::unordered_map<Key, Value, Hash, Equal>;
template <class Key, class Hash, class Equal>
using HashSetOf = std::unordered_set<Key, Hash, Equal>;
#endif
template <class Value, class Policy = ExactFold>
using NameMap = HashMapOf<std::string, Value, NameHash<Policy>, NameEqual<Policy>>;
template <class Policy = ExactFold>
using NameSet = HashSetOf<std::string, NameHash<Policy>, NameEqual<Policy>>;
template <class Policy = ExactFold>
using NameViewSet = HashSetOf<std::string_view, NameHash<Policy>, NameEqual<Policy>>;
template <class Value, class Policy = ExactFold>
using NameViewMap = HashMapOf<std::string_view, Value, NameHash<Policy>, NameEqual<Policy>>;

// The value stored under key, after storing value there when the key was new (the bool tells).
// The key is copied only when it is new. The pointer stays valid until the next insertion.
template <class Value, class Policy>
std::pair<Value*, bool> InsertName(NameMap<Value, Policy>& map, std::string_view key, Value value) {
  if (const auto found = map.find(key); found != map.end()) return {&found->second, false};
  return {&map.emplace(std::string(key), std::move(value)).first->second, true};
}

// The value stored under key, or nullptr.
template <class Value, class Policy>
const Value* FindName(const NameMap<Value, Policy>& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

// Adds key to set unless an equal name is there; tells whether it was new.
template <class Policy>
bool InsertName(NameSet<Policy>& set, std::string_view key) {
  if (set.contains(key)) return false;
  set.emplace(key);
  return true;
}

// The string list's own lookup (the first entry equal to a text, ignoring the case of ASCII and
// Latin-1 letters) answered from a hash of the entries. The keys view the list's entries, so
// building it copies no name; the list must not change while the index is used.
class ListIndex {
 public:
  explicit ListIndex(const StringList& list) {
    const std::vector<std::string_view>& entries = list.Views();
    firstIndex_.reserve(entries.size());
    // Inserting in list order keeps the first of several entries that fold alike.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      firstIndex_.try_emplace(entries[i], static_cast<std::uint32_t>(i));
    }
  }
  ListIndex(const ListIndex&) = delete;
  ListIndex& operator=(const ListIndex&) = delete;

  // Index of the first entry of the list equal to text ignoring case, or -1.
  long IndexOf(std::string_view text) const {
    const auto found = firstIndex_.find(text);
    return found == firstIndex_.end() ? -1 : static_cast<long>(found->second);
  }

 private:
  NameViewMap<std::uint32_t, Latin1Fold> firstIndex_;
};

}  // namespace vantrel
