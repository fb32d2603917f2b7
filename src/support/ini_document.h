#pragma once
// The INI files the IDE writes (the project file, the hide file), read the way the IDE itself
// reads them. The rules:
// - lines end at CR LF, a lone CR or a lone LF; a NUL byte ends the text; a UTF-8 byte order
//   mark at the start is skipped; lines, names and values have no length limit;
// - blanks (codes 0 to 32) around section names, keys and values are dropped; empty lines and
//   lines starting with ";" or "#" are comments;
// - "[name]" starts a section named by the text up to the first "]"; what follows "]" is
//   ignored, and a "[" line without "]" is ignored;
// - "key=value" splits at the first "="; the value is kept as written (";", "#", ":" and quotes
//   are ordinary characters, an indented line is a line of its own); lines without "=" and
//   entries before the first section are ignored;
// - names match ignoring ASCII case; a section that appears again continues the first one.
// Pure work on bytes in memory: no file system, no platform calls.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;               // as first written
  std::vector<IniEntry> entries;  // every entry of every occurrence, in file order

  // The first entry of key (ASCII case ignored), or nullptr.
  const IniEntry* FindEntry(std::string_view key) const;

 private:
  friend class IniDocument;
  // Upper-case key -> index of its first entry, so that lookups stay flat on hostile files.
  std::unordered_map<std::string, std::size_t> firstEntry_;
};

class IniDocument {
 public:
  IniDocument() = default;

  static IniDocument Parse(std::string_view bytes);

  // Every section once, in order of first appearance.
  const std::vector<IniSection>& Sections() const { return sections_; }

  // The section of that name (ASCII case ignored), or nullptr.
  const IniSection* FindSection(std::string_view name) const;

  // The value of the first entry of key in section, or nothing when either is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Every entry of the section in file order, each value read as Find reads its key: a
  // repeated key gives its first value again. Empty for a missing section.
  std::vector<IniEntry> SectionEntries(std::string_view section) const;

 private:
  std::vector<IniSection> sections_;
  std::unordered_map<std::string, std::size_t> sectionIndex_;  // upper-case name -> index
};

}  // namespace vantrel
