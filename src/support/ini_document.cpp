#include "support/ini_document.h"

#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

const IniEntry* IniSection::FindEntry(std::string_view key) const {
  const auto found = firstEntry_.find(UpperCase(key));
  return found == firstEntry_.end() ? nullptr : &entries[found->second];
}

IniDocument IniDocument::Parse(std::string_view bytes) {
  if (StartsWith(bytes, kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());

  IniDocument document;
  IniSection* current = nullptr;  // none until the first section header
  for (const std::string& rawLine : SplitLines(bytes)) {
    const std::string_view line = TrimView(rawLine);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = TrimView(line.substr(1, close - 1));
      const auto [slot, added] =
          document.sectionIndex_.try_emplace(UpperCase(name), document.sections_.size());
      if (added) {
        document.sections_.emplace_back();
        document.sections_.back().name = name;
      }
      current = &document.sections_[slot->second];
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || current == nullptr) continue;
    std::string key = Trim(line.substr(0, equals));
    current->firstEntry_.try_emplace(UpperCase(key), current->entries.size());
    current->entries.push_back({std::move(key), Trim(line.substr(equals + 1))});
  }
  return document;
}

const IniSection* IniDocument::FindSection(std::string_view name) const {
  const auto found = sectionIndex_.find(UpperCase(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  const IniSection* found = FindSection(section);
  const IniEntry* entry = found == nullptr ? nullptr : found->FindEntry(key);
  if (entry == nullptr) return std::nullopt;
  return entry->value;
}

std::vector<IniEntry> IniDocument::SectionEntries(std::string_view section) const {
  std::vector<IniEntry> result;
  const IniSection* found = FindSection(section);
  if (found == nullptr) return result;
  result.reserve(found->entries.size());
  for (const IniEntry& entry : found->entries) {
    result.push_back({entry.key, found->FindEntry(entry.key)->value});
  }
  return result;
}

}  // namespace vantrel
