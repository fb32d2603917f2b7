#include "support/ini_document.h"

#include <cstring>

#include "support/tuv_strings.h"

namespace vantrel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The next line of text from `at`, as the file's line rules cut it; `at` moves past its end.
// Walked in place: a file of millions of empty lines makes no list of them.
std::string_view NextLine(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  std::size_t end = start;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  at = end;
  if (at < text.size()) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++at;
  }
  return text.substr(start, end - start);
}

}  // namespace

std::size_t IniDocument::FoldedHash::operator()(std::string_view text) const {
  // FNV-1a over the upper-case bytes.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(UpperChar(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool IniDocument::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsUpper(a, b);
}

std::size_t IniDocument::EntryKeyHash::operator()(const EntryKey& k) const {
  return FoldedHash{}(k.key) ^ (static_cast<std::size_t>(k.section) * 0x9E3779B97F4A7C15ull);
}

bool IniDocument::EntryKeyEqual::operator()(const EntryKey& a, const EntryKey& b) const {
  return a.section == b.section && EqualsUpper(a.key, b.key);
}

IniDocument IniDocument::Parse(std::string_view bytes) { return FromBytes(std::string(bytes)); }

IniDocument IniDocument::FromBytes(std::string bytes) {
  IniDocument document;
  document.bytes_ = std::make_shared<const std::string>(std::move(bytes));
  document.Build();
  return document;
}

void IniDocument::Build() {
  std::string_view text = *bytes_;
  // A NUL byte ends the text, as it ends the IDE's read.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  if (StartsWith(text, kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  std::optional<std::uint32_t> current;  // none until the first section header
  for (std::size_t at = 0; at < text.size();) {
    // Blank lines are skipped a byte at a time, not a line at a time: a file of nothing but
    // line breaks costs what one long line costs.
    while (at < text.size() &&
           (text[at] == '\n' || text[at] == '\r' || text[at] == ' ' || text[at] == '\t')) {
      ++at;
    }
    if (at == text.size()) break;
    const std::string_view line = TrimView(NextLine(text, at));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = TrimView(line.substr(1, close - 1));
      const auto [slot, added] =
          sectionIndex_.try_emplace(name, static_cast<std::uint32_t>(sections_.size()));
      if (added) sections_.push_back({name, {}});
      current = slot->second;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !current) continue;
    IniSection& section = sections_[*current];
    const std::string_view key = TrimView(line.substr(0, equals));
    firstEntry_.try_emplace(EntryKey{*current, key},
                            static_cast<std::uint32_t>(section.entries.size()));
    section.entries.push_back({key, TrimView(line.substr(equals + 1))});
  }
}

const IniSection* IniDocument::FindSection(std::string_view name) const {
  const auto found = sectionIndex_.find(name);
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

const IniEntry* IniDocument::FindEntry(const IniSection& section, std::string_view key) const {
  const auto index = static_cast<std::uint32_t>(&section - sections_.data());
  const auto found = firstEntry_.find(EntryKey{index, key});
  return found == firstEntry_.end() ? nullptr : &section.entries[found->second];
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
  const IniSection* found = FindSection(section);
  const IniEntry* entry = found == nullptr ? nullptr : FindEntry(*found, key);
  if (entry == nullptr) return std::nullopt;
  return entry->value;
}

std::vector<IniEntry> IniDocument::SectionEntries(std::string_view section) const {
  std::vector<IniEntry> result;
  const IniSection* found = FindSection(section);
  if (found == nullptr) return result;
  result.reserve(found->entries.size());
  for (const IniEntry& entry : found->entries) {
    result.push_back({entry.key, FindEntry(*found, entry.key)->value});
  }
  return result;
}

}  // namespace vantrel
