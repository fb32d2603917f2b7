/*
 * Keeps a list of strings as views, most cheaply into one shared block of text. An entry either
 * points into that block, which textOwner_ keeps alive, or has its own heap storage, counted by
 * ownedCount_. No flag marks which: the address is compared with text_, so entries must be
 * released while text_ still describes the block they were made against. Keep creates entries
 * under this rule and Release undoes them.
 */
#include "support/string_list.h"

#include <cstring>
#include <functional>
#include <utility>

#include "support/errors.h"
#include "support/text_file.h"

namespace vantrel {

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

StringList::StringList(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  auto text = std::make_shared<std::string>();
  text->reserve(total);
  for (const std::string& line : lines) text->append(line);
  items_.reserve(lines.size());
  std::size_t offset = 0;
  for (const std::string& line : lines) {
    // Views are taken only after the last append, so the text can no longer move under them.
    items_.emplace_back(text->data() + offset, line.size());
    offset += line.size();
  }
  text_ = *text;
  textOwner_ = std::move(text);
}

StringList::StringList(const StringList& other)
    : textOwner_(other.textOwner_), text_(other.text_), updateCount_(other.updateCount_) {
  items_.reserve(other.items_.size());
  try {
    // Views of the shared text stay as they are; entries with storage of their own are copied.
    for (std::string_view entry : other.items_) items_.push_back(Keep(entry));
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so copies made so far
    // are freed here.
    ReleaseAll();
    throw;
  }
}

StringList::StringList(StringList&& other) noexcept
    : items_(std::move(other.items_)),
      textOwner_(std::move(other.textOwner_)),
      text_(std::exchange(other.text_, {})),
      ownedCount_(other.ownedCount_),
      updateCount_(other.updateCount_) {
  other.items_.clear();
  other.ownedCount_ = 0;
}

StringList& StringList::operator=(const StringList& other) {
  // The copy is finished before anything here is released, so a failed allocation leaves this list
  // as it was.
  if (this != &other) *this = StringList(other);
  return *this;
}

StringList& StringList::operator=(StringList&& other) noexcept {
  if (this == &other) return *this;
  // Must come before text_ is replaced: judged against the new text, views into the old one would
  // look like heap entries and be passed to delete[].
  ReleaseAll();
  items_ = std::move(other.items_);
  other.items_.clear();
  textOwner_ = std::move(other.textOwner_);
  text_ = std::exchange(other.text_, {});
  ownedCount_ = other.ownedCount_;
  other.ownedCount_ = 0;
  updateCount_ = other.updateCount_;
  return *this;
}

StringList::~StringList() { ReleaseAll(); }

bool StringList::InLoadedText(std::string_view text) const {
  if (text_.empty() || text.empty()) return false;
  // std::less_equal orders unrelated pointers consistently, which the built-in comparison does not
  // promise.
  const std::less_equal<const char*> notAfter;
  const char* begin = text_.data();
  return notAfter(begin, text.data()) && notAfter(text.data() + text.size(), begin + text_.size());
}

bool StringList::OwnsStorageOf(std::string_view entry) const {
  return !entry.empty() && !InLoadedText(entry);
}

std::string_view StringList::Keep(std::string_view value) {
  if (value.empty()) return {};
  // A piece of the loaded text, even part of a line, is stored as a view without allocating.
  if (InLoadedText(value)) return value;
  char* storage = new char[value.size()];
  std::memcpy(storage, value.data(), value.size());
  ++ownedCount_;
  return {storage, value.size()};
}

void StringList::Release(std::string_view entry) {
  if (!OwnsStorageOf(entry)) return;
  delete[] entry.data();
  --ownedCount_;
}

void StringList::ReleaseAll() {
  // Stops once no owned entry is left, so a list that only views its text skips the walk
  // altogether.
  for (std::size_t i = 0; ownedCount_ > 0 && i < items_.size(); ++i) Release(items_[i]);
  items_.clear();
}

std::string_view StringList::Get(std::size_t index) const {
  if (index >= items_.size()) throw RangeError();
  return items_[index];
}

void StringList::Put(std::size_t index, std::string_view value) {
  if (index >= items_.size()) throw RangeError();
  // Kept before the old entry goes: the value may be a view of it.
  const std::string_view kept = Keep(value);
  Release(items_[index]);
  items_[index] = kept;
}

void StringList::Add(std::string_view value) {
  const std::string_view kept = Keep(value);
  try {
    items_.push_back(kept);
  } catch (...) {
    // When the vector cannot grow, nothing else refers to the new storage, so it is freed before
    // the exception goes on.
    Release(kept);
    throw;
  }
}

void StringList::Delete(std::size_t index) {
  if (index >= items_.size()) throw RangeError();
  Release(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void StringList::Exchange(std::size_t a, std::size_t b) {
  if (a >= items_.size() || b >= items_.size()) throw RangeError();
  // Only the views trade places; no text is copied and ownership goes with the address.
  if (a != b) std::swap(items_[a], items_[b]);
}

void StringList::Clear() {
  // Entries go first, while text_ can still tell views from owned storage.
  ReleaseAll();
  textOwner_.reset();
  text_ = {};
}

std::vector<std::string> StringList::Lines() const {
  return std::vector<std::string>(items_.begin(), items_.end());
}

long StringList::IndexOf(std::string_view text) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (EqualsIgnoringCaseLatin1(items_[i], text)) return static_cast<long>(i);
  }
  return -1;
}

TextFacts StringList::LoadFromFile(const std::string& path) {
  // Read and cut first: a failure leaves the list as it was.
  FileLines file = ReadFileLines(path);
  // The lines view the bytes, which keep their place when moved into shared storage.
  auto text = std::make_shared<const FileBytes>(std::move(file.bytes));
  // The old entries are released against the old text_, then lines, view and owner are replaced
  // together; the previous block is let go last, when no entry here views it.
  ReleaseAll();
  items_ = std::move(file.lines);
  text_ = text->View();
  textOwner_ = std::move(text);
  return file.facts;
}

}  // namespace vantrel
