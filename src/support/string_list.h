#pragma once
// The ordered list of strings the whole analysis works on: insertion order, duplicates allowed,
// never sorted by itself, with its own case-insensitive lookup.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Folds the case of one byte the way the list's own lookup does: ASCII letters and the
// Latin-1 letters (except the multiplication and division signs) map onto their upper case.
unsigned char FoldCaseLatin1(unsigned char c);

// Equality under that folding.
bool EqualsIgnoringCaseLatin1(std::string_view a, std::string_view b);

class StringList {
 public:
  StringList() = default;
  explicit StringList(std::vector<std::string> lines) : items_(std::move(lines)) {}

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // Bounds-checked access; an index outside the list is a range error.
  const std::string& Get(std::size_t index) const;
  const std::string& operator[](std::size_t index) const { return Get(index); }
  void Put(std::size_t index, std::string value);
  void Add(std::string value) { items_.push_back(std::move(value)); }
  void Delete(std::size_t index);
  void Exchange(std::size_t a, std::size_t b);
  void Clear() { items_.clear(); }
  void Assign(const StringList& other) { items_ = other.items_; }

  // The update bracket: nothing listens to the list, so this only counts.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  int UpdateCount() const { return updateCount_; }

  // First entry equal to text, ignoring case (ASCII and Latin-1 letters), or -1.
  long IndexOf(std::string_view text) const;

  // Replaces the content with the lines of a file (see LoadTextLines). A file that cannot be
  // opened leaves the list unchanged and throws FileOpenError.
  void LoadFromFile(const std::string& path);

  const std::vector<std::string>& Lines() const { return items_; }
  std::vector<std::string>& MutableLines() { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const StringList& a, const StringList& b) { return a.items_ == b.items_; }

 private:
  std::vector<std::string> items_;
  int updateCount_ = 0;
};

}  // namespace vantrel
