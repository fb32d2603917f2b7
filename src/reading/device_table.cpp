#include "reading/device_table.h"

#include <array>
#include <charconv>

#include "support/errors.h"
#include "support/folders.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

std::string DefaultDeviceTablePath() { return ApplicationFolder(true) + kDeviceTableFileName; }

namespace {

// The keys of a device section, in the order NotInTable lists them.
enum Key : std::size_t {
  kStack,
  kRamBytes,
  kDataRam,
  kDataSpaceEnd,
  kRegisters,
  kRomSize,
  kRomUnit,
  kKeyCount
};
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "Stack", "RamBytes", "DataRam", "DataSpaceEnd", "Registers", "RomSize", "RomUnit"};

struct UnitName {
  RomUnit unit;
  const char* name;
};
constexpr std::array<UnitName, 4> kUnitNames = {{{RomUnit::Word12, "word12"},
                                                 {RomUnit::Word14, "word14"},
                                                 {RomUnit::Byte, "byte"},
                                                 {RomUnit::Pc16, "pc16"}}};

// A whole decimal number, or hexadecimal after "0x"; nothing else around it but blanks.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  text = TrimView(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParseAddress(std::string_view text) {
  const auto value = ParseNumber(text);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// "0x20-0x5F,0xA0-0xDF"; a single address is a range of one.
std::optional<std::vector<AddressSpan>> ParseRanges(std::string_view text) {
  std::vector<AddressSpan> spans;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const std::size_t dash = part.find('-');
    const auto first = ParseAddress(part.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : ParseAddress(part.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    spans.push_back({*first, *last});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return spans;
}

std::optional<DeviceStack> ParseStack(std::string_view text) {
  text = TrimView(text);
  DeviceStack stack;
  if (EqualsUpper(text, kSoftwareStackValue)) {
    stack.Kind = StackKind::Software;
    return stack;
  }
  unsigned levels = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), levels);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || levels < 1 ||
      levels > 255) {
    return std::nullopt;
  }
  stack.Kind = StackKind::Hardware;
  stack.Levels = levels;
  return stack;
}

std::optional<RomUnit> ParseUnit(std::string_view text) {
  text = TrimView(text);
  for (const UnitName& u : kUnitNames) {
    if (EqualsUpper(text, u.name)) return u.unit;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParsePositive32(std::string_view text) {
  const auto value = ParseNumber(text);
  if (!value || *value == 0 || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// A ROM may pass 4 GiB on the 32-bit parts' address space ("RomSize=4294967296"); the bound
// leaves room for turning units into bytes (x 3 / 2 for pc16) without overflow.
constexpr std::uint64_t kMaxRomSize = std::uint64_t{1} << 62;

std::optional<std::uint64_t> ParseRomSize(std::string_view text) {
  const auto value = ParseNumber(text);
  if (!value || *value == 0 || *value > kMaxRomSize) return std::nullopt;
  return value;
}

// The data space's end: an address past the first (0 would leave no byte of data RAM, every
// variable counted a constant in program memory).
std::optional<std::uint32_t> ParseDataSpaceEnd(std::string_view text) {
  const auto value = ParseAddress(text);
  if (!value || *value == 0) return std::nullopt;
  return value;
}

std::optional<Key> KeyOf(std::string_view key) {
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (EqualsUpper(key, kKeyNames[k])) return static_cast<Key>(k);
  }
  return std::nullopt;
}

// Why a value of that key is malformed, or nothing when it reads.
const char* ValueFault(Key key, std::string_view value) {
  switch (key) {
    case kStack:
      return ParseStack(value)
                 ? nullptr
                 : "the stack must be a number of levels from 1 to 255 or \"software\"";
    case kRamBytes:
      return ParsePositive32(value) ? nullptr : "the RAM size must be a positive number of bytes";
    case kDataRam:
    case kRegisters:
      return ParseRanges(value) ? nullptr
                                : "the ranges must read FIRST-LAST,... with addresses in decimal "
                                  "or 0x hexadecimal, each FIRST at most LAST";
    case kDataSpaceEnd:
      if (!ParseAddress(value)) return "the end of the data space must be an address";
      return ParseDataSpaceEnd(value)
                 ? nullptr
                 : "the end of the data space must be above 0 (0 leaves no data RAM)";
    case kRomSize:
      return ParseRomSize(value) ? nullptr
                                 : "the ROM size must be a positive number in the ROM's unit";
    case kRomUnit:
      return ParseUnit(value) ? nullptr : "the ROM unit must be word12, word14, byte or pc16";
    case kKeyCount:
      break;
  }
  return nullptr;
}

class WarningList {
 public:
  explicit WarningList(DeviceTable& table) : table_(table) {}
  void Add(std::string_view section, std::string_view key, std::string_view value,
           std::string_view why) {
    if (++table_.WarningCount > kMaxDeviceTableWarnings) return;
    // Quoted as the line was written in its section, built piece by piece (GCC 12 at -O3
    // reports a false -Wrestrict on "\"" + std::string).
    std::string warning = "[";
    warning.append(section);
    warning += "] \"";
    warning.append(key);
    warning += '=';
    warning.append(value);
    warning += "\": ";
    warning.append(why);
    warning += "; entry skipped";
    table_.Warnings.push_back(std::move(warning));
  }
  void Finish() {
    if (table_.WarningCount <= kMaxDeviceTableWarnings) return;
    table_.Warnings.push_back(std::to_string(table_.WarningCount - kMaxDeviceTableWarnings) +
                              " more malformed entries not shown");
  }

 private:
  DeviceTable& table_;
};

bool HasStar(std::string_view pattern) { return pattern.find('*') != std::string_view::npos; }

// The bytes with the letters a to z in upper case.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

// The first place of word in text, linear in both lengths (Knuth-Morris-Pratt). border[k] is
// the longest proper border of word's first k + 1 bytes; the buffer is the caller's, so that
// the pieces of one pattern share it.
std::size_t FindBytes(std::string_view text, std::string_view word,
                      std::vector<std::size_t>& border) {
  if (word.empty()) return 0;
  border.assign(word.size(), 0);
  for (std::size_t i = 1, k = 0; i < word.size(); ++i) {
    while (k > 0 && word[i] != word[k]) k = border[k - 1];
    if (word[i] == word[k]) ++k;
    border[i] = k;
  }
  // One comparison for a byte that extends the match or fails at the word's start; each
  // fallback shortens the match, so they add up to at most the text's length.
  std::size_t k = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    while (true) {
      if (c == word[k]) {
        if (++k == word.size()) return i + 1 - k;
        break;
      }
      if (k == 0) break;
      k = border[k - 1];
    }
  }
  return std::string_view::npos;
}

}  // namespace

DeviceTable ParseDeviceTable(std::string_view bytes) {
  DeviceTable table;
  table.Document = IniDocument::Parse(bytes);
  WarningList warnings(table);
  const std::vector<IniSection>& sections = table.Document.Sections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const IniSection& section = sections[s];
    const auto index = static_cast<std::uint32_t>(s);
    if (EqualsUpper(section.name, kReturnStackSection)) {
      // The older table: one PATTERN=LEVELS a line, each a rule giving the stack only.
      for (std::size_t e = 0; e < section.entries.size(); ++e) {
        const IniEntry& entry = section.entries[e];
        if (TrimView(entry.key).empty()) {
          warnings.Add(section.name, entry.key, entry.value, "no device pattern");
        } else if (!ParseStack(entry.value)) {
          warnings.Add(section.name, entry.key, entry.value, ValueFault(kStack, entry.value));
        } else {
          table.Rules.push_back({index, static_cast<std::int32_t>(e)});
        }
      }
      continue;
    }
    for (const IniEntry& entry : section.entries) {
      const auto key = KeyOf(entry.key);
      if (!key) {
        warnings.Add(section.name, entry.key, entry.value,
                     "no such key (Stack, RamBytes, DataRam, DataSpaceEnd, Registers, RomSize, "
                     "RomUnit)");
      } else if (const char* fault = ValueFault(*key, entry.value)) {
        warnings.Add(section.name, entry.key, entry.value, fault);
      }
    }
    table.Rules.push_back({index, -1});
  }
  warnings.Finish();
  return table;
}

DeviceTable ReadDeviceTable(const std::string& file) {
  const PathKind kind = KindOfPath(file);
  if (kind == PathKind::Missing) return {};
  DeviceTable table;
  if (kind != PathKind::Regular && kind != PathKind::Fifo) {
    table.ReadingNotes.push_back(NotAFileMessage(file).value_or(file));
    return table;
  }
  try {
    std::string bytes = kind == PathKind::Fifo ? ReadFileOrPipeBytes(file) : ReadFileBytes(file);
    if (kind == PathKind::Fifo && bytes.empty()) {
      // An empty table knows no device, which would pass every check unseen.
      table.ReadingNotes.push_back("\"" + file +
                                   "\" is a pipe that gave no bytes: no device table is read");
      return table;
    }
    TextFileBytes text = TextOfBytes(std::move(bytes), file);
    table = ParseDeviceTable(text.text);
    if (text.facts.Nul) table.ReadingNotes.push_back(NulStopText(file, *text.facts.Nul));
  } catch (const VantrelError& failure) {
    table = DeviceTable{};
    table.ReadingNotes.emplace_back(failure.what());
  }
  // The warnings name the file they are about: the one given, or the table beside the program
  // by its name (its folder is the installation's, the same for every user).
  const std::string label = file == DefaultDeviceTablePath() ? kDeviceTableFileName : file;
  for (std::string& warning : table.Warnings) warning = label + ": " + warning;
  return table;
}

bool MatchesDevicePattern(std::string_view pattern, std::string_view name) {
  const auto sameIgnoringCase = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    }
    return true;
  };
  const std::size_t firstStar = pattern.find('*');
  if (firstStar == std::string_view::npos) return sameIgnoringCase(pattern, name);
  // The text before the first '*' starts the name, the text after the last ends it, and each
  // piece between them is found leftmost after the one before: with '*' the only wildcard,
  // the leftmost place leaves the most room for the pieces that follow, so no other place
  // needs trying.
  const std::size_t lastStar = pattern.rfind('*');
  const std::string_view prefix = pattern.substr(0, firstStar);
  const std::string_view suffix = pattern.substr(lastStar + 1);
  if (prefix.size() + suffix.size() > name.size()) return false;
  if (!sameIgnoringCase(prefix, name.substr(0, prefix.size()))) return false;
  if (!sameIgnoringCase(suffix, name.substr(name.size() - suffix.size()))) return false;
  const std::string_view middle = pattern.substr(firstStar + 1, lastStar - firstStar);
  if (middle.find_first_not_of('*') == std::string_view::npos) return true;
  // The pieces are searched for in the rest of the name folded to upper case once, as plain
  // bytes.
  const std::string pieces = Upper(middle);
  const std::string rest =
      Upper(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
  std::string_view unsearched = rest;
  std::string_view left = pieces;
  std::vector<std::size_t> border;
  while (!left.empty()) {
    const std::size_t star = left.find('*');
    const std::string_view piece = left.substr(0, star);
    if (!piece.empty()) {
      const std::size_t at = FindBytes(unsearched, piece, border);
      if (at == std::string_view::npos) return false;
      unsearched.remove_prefix(at + piece.size());
    }
    if (star == std::string_view::npos) break;
    left.remove_prefix(star + 1);
  }
  return true;
}

DeviceInfo LookUpDevice(const DeviceTable& table, std::string_view deviceName) {
  DeviceInfo info;
  info.Name = std::string(deviceName);
  std::array<bool, kKeyCount> given{};
  std::size_t missing = kKeyCount;
  const auto take = [&](Key key) {
    if (given[key]) return false;
    given[key] = true;
    --missing;
    return true;
  };
  const std::vector<IniSection>& sections = table.Document.Sections();
  for (const DeviceTable::Rule& rule : table.Rules) {
    if (deviceName.empty() || missing == 0) break;
    const IniSection& section = sections[rule.Section];
    if (rule.Entry >= 0) {
      const IniEntry& entry = section.entries[static_cast<std::size_t>(rule.Entry)];
      if (given[kStack] || !MatchesDevicePattern(TrimView(entry.key), deviceName)) continue;
      if (const auto stack = ParseStack(entry.value)) {
        take(kStack);
        info.Stack = *stack;
        info.Stack.Pattern = std::string(TrimView(entry.key));
      }
      continue;
    }
    if (!MatchesDevicePattern(section.name, deviceName)) continue;
    if (!HasStar(section.name)) info.Listed = true;
    for (const IniEntry& entry : section.entries) {
      const auto key = KeyOf(entry.key);
      if (!key || given[*key]) continue;
      switch (*key) {
        case kStack:
          if (const auto stack = ParseStack(entry.value); stack && take(kStack)) {
            info.Stack = *stack;
            info.Stack.Pattern = section.name;
          }
          break;
        case kRamBytes:
          if (const auto v = ParsePositive32(entry.value); v && take(kRamBytes)) info.RamBytes = v;
          break;
        case kDataRam:
          if (auto v = ParseRanges(entry.value); v && take(kDataRam)) info.DataRam = std::move(*v);
          break;
        case kRegisters:
          if (auto v = ParseRanges(entry.value); v && take(kRegisters)) {
            info.Registers = std::move(*v);
          }
          break;
        case kDataSpaceEnd:
          if (const auto v = ParseDataSpaceEnd(entry.value); v && take(kDataSpaceEnd)) {
            info.DataSpaceEnd = v;
          }
          break;
        case kRomSize:
          if (const auto v = ParseRomSize(entry.value); v && take(kRomSize)) info.RomSize = v;
          break;
        case kRomUnit:
          if (const auto v = ParseUnit(entry.value); v && take(kRomUnit)) info.Unit = *v;
          break;
        case kKeyCount:
          break;
      }
    }
  }
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    if (!given[k]) info.NotInTable.emplace_back(kKeyNames[k]);
  }
  return info;
}

bool IsCompilerWorkCell(std::string_view name) {
  // R0 to R15: the compiler's work registers.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'R') {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && number <= 15 &&
        !(name.size() == 3 && name[1] == '0')) {
      return true;
    }
  }
  // "___saveSTATUS" and the like keep the context of an interrupt; the listing analysis takes
  // one leading '_' off a name it finds no owner for, so two or three remain.
  std::string_view rest = name;
  std::size_t underscores = 0;
  while (!rest.empty() && rest.front() == '_') {
    rest.remove_prefix(1);
    ++underscores;
  }
  if (underscores >= 2 && StartsWith(rest, "save")) return true;
  // The compiler's own cells for a routine's intermediate values: "FLOC_..." rows, whose prefix
  // the listing analysis turns into a "_FLOC" suffix.
  return StartsWith(name, "FLOC") || std::string_view(name).ends_with("_FLOC");
}

namespace {

// R16 to R31: the work registers past R15 that the compilers of the larger 8-bit parts use. Only
// as the compiler names them, with no owner: "_R20" would be a program's global R20.
bool IsHighWorkRegister(const VariableItem& variable) {
  const std::string_view name = variable.Name;
  if (variable.Module != kUnknownModule || !variable.Routine.empty() || name.size() != 3 ||
      name[0] != 'R') {
    return false;
  }
  unsigned number = 0;
  const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
  return error == std::errc() && end == name.data() + name.size() && number >= 16 && number <= 31;
}

bool InSpans(const std::vector<AddressSpan>& spans, std::uint32_t address) {
  for (const AddressSpan& span : spans) {
    if (address >= span.First && address <= span.Last) return true;
  }
  return false;
}

}  // namespace

RamKind ClassifyVariable(const DeviceInfo& device, const VariableItem& variable) {
  const std::uint32_t address = variable.Address;
  if (device.DataSpaceEnd && address >= *device.DataSpaceEnd) return RamKind::Constant;
  const bool isRegister = !device.DataRam.empty() ? !InSpans(device.DataRam, address)
                                                  : InSpans(device.Registers, address);
  if (isRegister) return RamKind::Register;
  return IsCompilerWorkCell(variable.Name) || IsHighWorkRegister(variable) ? RamKind::WorkCell
                                                                          : RamKind::Data;
}

std::string_view RomUnitName(RomUnit unit) {
  for (const UnitName& u : kUnitNames) {
    if (u.unit == unit) return u.name;
  }
  return "unknown";
}

}  // namespace vantrel
