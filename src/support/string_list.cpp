#include "support/string_list.h"

#include <utility>

#include "support/errors.h"
#include "support/text_file.h"

namespace vantrel {

unsigned char FoldCaseLatin1(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Latin-1 lower-case letters 0xE0..0xFE, except the division sign 0xF7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  return c;
}

bool EqualsIgnoringCaseLatin1(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCaseLatin1(static_cast<unsigned char>(a[i])) !=
        FoldCaseLatin1(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

const std::string& StringList::Get(std::size_t index) const {
  if (index >= items_.size()) throw RangeError();
  return items_[index];
}

void StringList::Put(std::size_t index, std::string value) {
  if (index >= items_.size()) throw RangeError();
  items_[index] = std::move(value);
}

void StringList::Delete(std::size_t index) {
  if (index >= items_.size()) throw RangeError();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void StringList::Exchange(std::size_t a, std::size_t b) {
  if (a >= items_.size() || b >= items_.size()) throw RangeError();
  if (a != b) std::swap(items_[a], items_[b]);
}

long StringList::IndexOf(std::string_view text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (EqualsIgnoringCaseLatin1(items_[i], text)) return static_cast<long>(i);
  }
  return -1;
}

void StringList::LoadFromFile(const std::string& path) {
  // Read first: a failure leaves the list as it was.
  std::vector<std::string> lines = SplitLines(ReadFileBytes(path));
  items_ = std::move(lines);
}

}  // namespace vantrel
