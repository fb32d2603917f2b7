#pragma once
// The INI files the IDE writes (the project file, the hide file, the device table), read the way
// the IDE itself reads them. The rules:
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
// The file's bytes are kept once, in one buffer that every name and value views: a project file
// of millions of lines costs its size and its entries, not a string per line.
// Pure work on bytes in memory: no file system, no platform calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// Views into the document's bytes: valid while a copy of the document lives.
struct IniEntry {
  std::string_view key;
  std::string_view value;
};

struct IniSection {
  std::string_view name;          // as first written
  std::vector<IniEntry> entries;  // every entry of every occurrence, in file order
};

class IniDocument {
 public:
  IniDocument() = default;

  // Copies the bytes once into the document's buffer.
  static IniDocument Parse(std::string_view bytes);
  // Takes the bytes as the document's buffer, without a copy.
  static IniDocument FromBytes(std::string bytes);

  // Every section once, in order of first appearance.
  const std::vector<IniSection>& Sections() const { return sections_; }

  // The section of that name (ASCII case ignored), or nullptr.
  const IniSection* FindSection(std::string_view name) const;

  // The first entry of key (ASCII case ignored) in section, or nullptr.
  const IniEntry* FindEntry(const IniSection& section, std::string_view key) const;

  // The value of the first entry of key in section, or nothing when either is missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // Every entry of the section in file order, each value read as Find reads its key: a
  // repeated key gives its first value again. Empty for a missing section.
  std::vector<IniEntry> SectionEntries(std::string_view section) const;

 private:
  // Names compared and hashed by their ASCII upper-case form, without making that form.
  struct FoldedHash {
    std::size_t operator()(std::string_view text) const;
  };
  struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct EntryKey {
    std::uint32_t section;
    std::string_view key;
  };
  struct EntryKeyHash {
    std::size_t operator()(const EntryKey& k) const;
  };
  struct EntryKeyEqual {
    bool operator()(const EntryKey& a, const EntryKey& b) const;
  };

  void Build();

  std::shared_ptr<const std::string> bytes_;  // shared, so that copies and moves keep the views
  std::vector<IniSection> sections_;
  std::unordered_map<std::string_view, std::uint32_t, FoldedHash, FoldedEqual> sectionIndex_;
  // (section, key) -> index of the key's first entry in that section.
  std::unordered_map<EntryKey, std::uint32_t, EntryKeyHash, EntryKeyEqual> firstEntry_;
};

}  // namespace vantrel
