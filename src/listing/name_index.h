#pragma once
// Hash lookups that stand in for the listing analysis's list scans. A listing of a large
// project names tens of thousands of routines and variables; looking each label, hidden name,
// module prefix or routine prefix up by a scan over a list would make the analysis quadratic.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/string_list.h"

namespace vantrel {

// Byte-exact keys to values. Keys live in one arena, so building the table costs no allocation
// per key; a key is inserted once and keeps the value it was first given unless the caller
// changes it through the returned pointer.
template <class Value>
class NameTable {
 public:
  explicit NameTable(std::size_t expected = 0) { Rehash(SlotCountFor(expected)); }

  // The value stored under key, after storing value there when the key was new.
  // The bool tells whether it was new. The pointer stays valid until the next Insert.
  std::pair<Value*, bool> Insert(std::string_view key, Value value) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    const std::size_t hash = std::hash<std::string_view>{}(key);
    std::size_t slot = hash & mask_;
    while (slots_[slot] != 0) {
      Entry& entry = entries_[slots_[slot] - 1];
      if (entry.hash == hash && KeyOf(entry) == key) return {&entry.value, false};
      slot = (slot + 1) & mask_;
    }
    entries_.push_back(Entry{hash, arena_.size(), key.size(), std::move(value)});
    arena_.append(key);
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    return {&entries_.back().value, true};
  }

  const Value* Find(std::string_view key) const {
    const std::size_t hash = std::hash<std::string_view>{}(key);
    std::size_t slot = hash & mask_;
    while (slots_[slot] != 0) {
      const Entry& entry = entries_[slots_[slot] - 1];
      if (entry.hash == hash && KeyOf(entry) == key) return &entry.value;
      slot = (slot + 1) & mask_;
    }
    return nullptr;
  }

  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t hash;
    std::size_t offset;
    std::size_t length;
    Value value;
  };

  static std::size_t SlotCountFor(std::size_t expected) {
    std::size_t count = 16;
    while (count < expected * 2 + 2) count *= 2;
    return count;
  }

  std::string_view KeyOf(const Entry& entry) const {
    return std::string_view(arena_).substr(entry.offset, entry.length);
  }

  void Rehash(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    mask_ = slotCount - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t slot = entries_[i].hash & mask_;
      while (slots_[slot] != 0) slot = (slot + 1) & mask_;
      slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::string arena_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 is a free slot
  std::size_t mask_ = 0;
};

// The string list's own lookup (the first entry equal to a text, ignoring the case of ASCII and
// Latin-1 letters) answered from a hash of the folded entries.
class FoldedListIndex {
 public:
  explicit FoldedListIndex(const StringList& list);

  // Index of the first entry of the list equal to text ignoring case, or -1.
  long IndexOf(std::string_view text) const;

 private:
  NameTable<std::uint32_t> firstIndex_;
  mutable std::string folded_;  // reused for every lookup
};

// Fills target with text, every byte case-folded the way the string list compares.
void FoldInto(std::string_view text, std::string& target);

// Fills target with the ASCII upper-case form of text.
void UpperInto(std::string_view text, std::string& target);

}  // namespace vantrel
