#pragma once
// The ordered list of strings the whole analysis works on: insertion order, duplicates allowed,
// never sorted by itself, with its own case-insensitive lookup.
//
// A loaded file's lines are views into one shared copy of the file's bytes, so a listing of a
// million lines costs one buffer and a view per line instead of a million separate strings. An
// entry that is added or replaced gets storage of its own. Copies of the list share the loaded
// bytes (they never change) and copy their own entries, so no entry outlives what it views.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_file.h"

namespace vantrel {

// Folds the case of one byte the way the list's own lookup does: ASCII letters and the
// Latin-1 letters (except the multiplication and division signs) map onto their upper case.
inline unsigned char FoldCaseLatin1(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Latin-1 lower-case letters 0xE0..0xFE, except the division sign 0xF7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

// Equality under that folding.
bool EqualsIgnoringCaseLatin1(std::string_view a, std::string_view b);

class StringList {
 public:
  StringList() = default;
  // The lines are packed into one buffer the entries view.
  explicit StringList(const std::vector<std::string>& lines);
  StringList(const StringList& other);
  StringList(StringList&& other) noexcept;
  StringList& operator=(const StringList& other);
  StringList& operator=(StringList&& other) noexcept;
  ~StringList();

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // Bounds-checked access; an index outside the list is a range error. The view stays valid
  // until the entry is replaced or deleted, the list is cleared, loaded again or destroyed.
  std::string_view Get(std::size_t index) const;
  std::string_view operator[](std::size_t index) const { return Get(index); }
  // Put and Add copy the text first, so it may view this list's own entries.
  void Put(std::size_t index, std::string_view value);
  void Add(std::string_view value);
  void Delete(std::size_t index);
  void Exchange(std::size_t a, std::size_t b);
  void Clear();
  void Assign(const StringList& other) { *this = other; }

  // The update bracket: nothing listens to the list, so this only counts.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  int UpdateCount() const { return updateCount_; }

  // First entry equal to text, ignoring case (ASCII and Latin-1 letters), or -1.
  long IndexOf(std::string_view text) const;

  // Replaces the content with the lines of a file (see ReadFileLines: UTF-16 decoded, a UTF-8
  // byte order mark skipped, a NUL ends the lines). Gives how the text was read, for the caller
  // to say where a NUL ended it. A file that cannot be opened or read leaves the list unchanged
  // and throws FileOpenError.
  TextFacts LoadFromFile(const std::string& path);

  // All entries, for loops over every line; valid as long as Get's views are.
  const std::vector<std::string_view>& Views() const { return items_; }
  // A copy of the entries as strings, for comparisons and for keeping them past the list.
  std::vector<std::string> Lines() const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const StringList& a, const StringList& b) { return a.items_ == b.items_; }

 private:
  bool InLoadedText(std::string_view text) const;
  bool OwnsStorageOf(std::string_view entry) const;
  std::string_view Keep(std::string_view value);
  void Release(std::string_view entry);
  void ReleaseAll();

  // Entries view either text_ or storage of their own (allocated by Keep, freed by Release).
  std::vector<std::string_view> items_;
  // The loaded bytes, shared by copies of the list, and their extent. The owner's type is left
  // open: a file's bytes and the packed lines of a list built from strings are held alike.
  std::shared_ptr<const void> textOwner_;
  std::string_view text_;
  // How many entries have storage of their own: a loaded file's million lines have none, and
  // then clearing or destroying the list need not look at each of them.
  std::size_t ownedCount_ = 0;
  int updateCount_ = 0;
};

}  // namespace vantrel
