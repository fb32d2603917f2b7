#include "listing/compiled_code.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/variable_owners.h"
#include "listing/data_line.h"
#include "support/errors.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"
#include "support/worker_pool.h"

namespace vantrel {

namespace {

constexpr std::string_view kEndOfBlock = "; end of ";
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Every operand byte is tested: a table, not a chain of comparisons.
constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                         (c >= '0' && c <= '9') || c == '_' || c == '?' || c == '$';
  }
  return table;
}();

inline bool IsWordChar(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsUpperAscii(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpperChar(text[i]) != upper[i]) return false;
  }
  return true;
}

// The largest stack move read as written: LNK #n adds n + 2, which must still fit the step's
// 32-bit delta. No core has a data space near this, so a larger literal is a damaged listing.
constexpr std::uint32_t kMaxStackLiteral = 0x7FFFFFFFu - 2;

// An immediate operand's literal: its value, and whether it was clamped.
struct ImmediateValue {
  std::int32_t Value = 0;
  bool Clamped = false;  // written beyond kMaxStackLiteral: taken as that
};

// "#8", "#0x10": the literal of an immediate operand, or nothing for anything else (a symbol,
// an expression). The value is read as written, however large: the cores' instruction fields
// are narrower than 16 bits, but a listing that says LNK #70000 means a frame of 70,000 bytes,
// and ignoring it would under-count the stack, the one mistake a stack check must not make. A
// literal beyond kMaxStackLiteral is clamped to it (and warned about): the stack then exceeds
// any device's RAM, as it would with the value itself.
std::optional<ImmediateValue> Immediate(std::string_view operand) {
  operand = TrimView(operand);
  if (operand.size() < 2 || operand.front() != '#') return std::nullopt;
  operand.remove_prefix(1);
  std::uint32_t base = 10;
  if (operand.size() > 2 && operand[0] == '0' && (operand[1] == 'x' || operand[1] == 'X')) {
    base = 16;
    operand.remove_prefix(2);
  }
  if (operand.empty()) return std::nullopt;
  // Saturates instead of overflowing, so a literal of any length costs its length.
  std::uint64_t value = 0;
  for (const char c : operand) {
    std::uint32_t digit = 0;
    if (IsDigit(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (base == 16 && UpperChar(c) >= 'A' && UpperChar(c) <= 'F') {
      digit = static_cast<std::uint32_t>(UpperChar(c) - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = std::min<std::uint64_t>(value * base + digit, std::uint64_t{kMaxStackLiteral} + 1);
  }
  ImmediateValue result;
  result.Clamped = value > kMaxStackLiteral;
  result.Value = static_cast<std::int32_t>(std::min<std::uint64_t>(value, kMaxStackLiteral));
  return result;
}

// Operands separated by commas, each trimmed.
std::vector<std::string_view> SplitOperands(std::string_view text) {
  std::vector<std::string_view> operands;
  while (true) {
    const std::size_t comma = text.find(',');
    operands.push_back(TrimView(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return operands;
}

bool IsStackPointer(std::string_view operand) { return EqualsUpperAscii(operand, "W15"); }

// A working register ("W4") names no routine: "CALL W4" is a call through a pointer.
bool IsWorkingRegister(std::string_view word) {
  if (word.size() < 2 || word.size() > 3 || UpperChar(word.front()) != 'W') return false;
  return std::all_of(word.begin() + 1, word.end(), IsDigit);
}

// A source marker as read: the file views the listing's line.
struct MarkView {
  std::string_view File;
  std::uint32_t Line = 0;
};

// ";Thermo.mpas,545 :: text": the file and the line, or nothing for any other comment.
std::optional<MarkView> ReadMarker(std::string_view trimmed) {
  const std::string_view body = trimmed.substr(1);
  const std::size_t comma = body.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view file = TrimView(body.substr(0, comma));
  if (file.empty() || file.find('.') == std::string_view::npos) return std::nullopt;
  std::string_view rest = body.substr(comma + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
  if (digits == 0 || digits > 9) return std::nullopt;
  std::uint32_t line = 0;
  for (std::size_t i = 0; i < digits; ++i) line = line * 10 + static_cast<std::uint32_t>(rest[i] - '0');
  rest = TrimLeftView(rest.substr(digits));
  if (!StartsWith(rest, "::")) return std::nullopt;
  return MarkView{file, line};
}

// A label line: one word and its colon ("_main:", "L_main0:"); the word, or empty.
std::string_view LabelOf(std::string_view trimmed) {
  if (trimmed.size() < 2 || trimmed.back() != ':' || trimmed.front() == ';') return {};
  const std::string_view word = trimmed.substr(0, trimmed.size() - 1);
  for (const char c : word) {
    if (IsBlank(c) || c == ':') return {};
  }
  return word;
}

bool IsHexWord(std::string_view token) {
  return token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
}

// The next blank-separated token of text from position at (moved past it).
std::string_view NextToken(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t start = at;
  while (at < text.size() && !IsBlank(text[at])) ++at;
  return text.substr(start, at - start);
}

// An instruction line's mnemonic and its operands, less a comment after them.
struct InstructionParts {
  std::string_view mnemonic;
  std::string_view operands;
};

InstructionParts SplitInstruction(std::string_view trimmed) {
  // Address and opcode words come first ("0x0024 0x00FC CALL _Utils_Clamp, 0").
  std::size_t at = 0;
  std::string_view mnemonic = NextToken(trimmed, at);
  for (int skipped = 0; skipped < 2 && IsHexWord(mnemonic); ++skipped) {
    mnemonic = NextToken(trimmed, at);
  }
  std::string_view operands = trimmed.substr(at);
  operands = operands.substr(0, operands.find(';'));  // a comment after the instruction
  return {mnemonic, operands};
}

// Calls visit(word) for every word of the operands that could name a variable: not a number
// ("0x1F" too) and not a function of the assembler ("hi_addr(", "BitPos (").
template <class Visit>
void ForEachOperandWord(std::string_view operands, Visit&& visit) {
  std::size_t i = 0;
  while (i < operands.size()) {
    if (!IsWordChar(operands[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < operands.size() && IsWordChar(operands[i])) ++i;
    const std::string_view word = operands.substr(start, i - start);
    if (IsDigit(word.front())) continue;
    std::size_t next = i;
    while (next < operands.size() && IsBlank(operands[next])) ++next;
    if (next < operands.size() && operands[next] == '(') continue;
    visit(word);
  }
}

enum class Mnemonic { kOther, kCall, kLink, kUnlink, kPush, kPushDouble, kPushShadow, kPop, kPopDouble, kPopShadow, kAdd, kSub };

Mnemonic Classify(std::string_view word) {
  switch (word.size()) {
    case 3:
      if (EqualsUpperAscii(word, "LNK")) return Mnemonic::kLink;
      if (EqualsUpperAscii(word, "POP")) return Mnemonic::kPop;
      if (EqualsUpperAscii(word, "ADD")) return Mnemonic::kAdd;
      if (EqualsUpperAscii(word, "SUB")) return Mnemonic::kSub;
      return Mnemonic::kOther;
    case 4:
      if (EqualsUpperAscii(word, "CALL")) return Mnemonic::kCall;
      if (EqualsUpperAscii(word, "ULNK")) return Mnemonic::kUnlink;
      if (EqualsUpperAscii(word, "PUSH")) return Mnemonic::kPush;
      return Mnemonic::kOther;
    case 5:
      if (EqualsUpperAscii(word, "RCALL") || EqualsUpperAscii(word, "CALL0")) return Mnemonic::kCall;
      if (EqualsUpperAscii(word, "POP.D")) return Mnemonic::kPopDouble;
      if (EqualsUpperAscii(word, "POP.S")) return Mnemonic::kPopShadow;
      return Mnemonic::kOther;
    case 6:
      if (EqualsUpperAscii(word, "PUSH.D")) return Mnemonic::kPushDouble;
      if (EqualsUpperAscii(word, "PUSH.S")) return Mnemonic::kPushShadow;
      return Mnemonic::kOther;
    default:
      return Mnemonic::kOther;
  }
}

// Calls visit(data) for each data line of the section until it returns false, stopping at the
// first line the listing analysis could not read either (its table ends before that line).
template <class Visit>
void ForEachDataLine(const std::vector<std::string_view>& lines, const SectionRange& range,
                     Visit&& visit) {
  if (range.FirstDataLine == 0) return;
  for (std::size_t i = range.FirstDataLine; i <= range.LastDataLine && i < lines.size(); ++i) {
    std::optional<DataLine> data;
    try {
      data = SplitDataLine(lines[i]);
    } catch (const VantrelError&) {
      return;
    }
    if (data && !visit(*data)) return;
  }
}

// The names copied side by side into buffer, and table keyed by views of that copy; the first
// of equal names keeps its value. Nearly every line of the code part looks a name up, and keys
// viewing the listing's own lines, spread over the whole file, missed the cache once more per
// lookup. The buffer must not change while the table is used.
template <class Table>
void KeyByCopies(const std::vector<std::pair<std::string_view, std::uint32_t>>& names,
                 std::string& buffer, Table& table) {
  std::size_t bytes = 0;
  for (const auto& entry : names) bytes += entry.first.size();
  buffer.reserve(bytes);  // never grows past this: the keys stay valid
  table.reserve(names.size());
  for (const auto& [name, value] : names) {
    const std::string_view key(buffer.data() + buffer.size(), name.size());
    buffer.append(name);
    table.try_emplace(key, value);
  }
}

// The routines section's names as written (views of the listing's lines), each with its row of
// the routine table. The first of names equal ignoring case wins, as the label scan decides.
class RoutineRows {
 public:
  RoutineRows(const std::vector<std::string_view>& lines, const SectionRange& range,
              std::size_t tableSize) {
    std::vector<std::pair<std::string_view, std::uint32_t>> found;
    found.reserve(tableSize);
    ForEachDataLine(lines, range, [&](const DataLine& data) {
      if (found.size() >= tableSize) return false;
      found.emplace_back(data.name, static_cast<std::uint32_t>(found.size()));
      return true;
    });
    KeyByCopies(found, names_, rows_);
    rowCount_ = found.size();
    for (const auto& entry : found) {
      if (StartsWith(entry.first, "L_")) localLabelNames_ = true;
    }
  }

  RoutineRows(const RoutineRows&) = delete;  // the keys view names_
  RoutineRows& operator=(const RoutineRows&) = delete;

  std::optional<std::uint32_t> Find(std::string_view name) const {
    const auto found = rows_.find(name);
    if (found == rows_.end()) return std::nullopt;
    return found->second;
  }

  // The rows the names were read for: every row Find gives is below this.
  std::size_t RowCount() const { return rowCount_; }

  // Whether some name of the section looks like a local label ("L_..."). Rarely so: a local
  // label then needs no lookup to be known for one.
  bool HasLocalLabelNames() const { return localLabelNames_; }

 private:
  std::string names_;  // the section's names one after the other: the keys of rows_
  NameViewMap<std::uint32_t, Latin1Fold> rows_;
  std::size_t rowCount_ = 0;
  bool localLabelNames_ = false;
};

// Data lines of the variables section, and lines of the code part, below which one thread does
// all: starting a thread costs more than reading fewer lines.
constexpr std::size_t kResolvedPerPart = 8192;
constexpr std::size_t kLinesPerPart = 65536;

// How many parts `lines` are read in: as asked (at most one a line), else one for each perPart
// lines, at most as many as the machine has cores and never more than eight.
std::size_t PartsFor(std::size_t lines, std::size_t perPart, unsigned requested) {
  if (requested != 0) return std::clamp<std::size_t>(requested, 1, std::max<std::size_t>(lines, 1));
  const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return std::clamp<std::size_t>(lines / perPart, 1, cores);
}

// work(k) for every k below count, side by side: on the caller and up to count - 1 threads of
// the pool, each taking one part at a time.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& work) {
  WorkerPoolOptions options;
  options.threads = static_cast<unsigned>(count > 0 ? count - 1 : 0);
  options.callerTakesItems = true;
  RunWorkerPool(count, [&](std::size_t k, unsigned) { work(k); }, options);
}

// The variables section's names as written that are globals of the variable table, each with
// its index in Names(), resolved once before any part of the code is read; every reader then
// only looks words up.
//
// Only the globals are kept, their names side by side in one buffer that the keys view: nearly
// every instruction looks a word up, most words name locals and parameters, and a small table
// answers those from its control bytes alone, while a table of every name, keyed by views of the
// listing's lines spread over the whole file, missed the cache twice per lookup.
class GlobalOperands {
 public:
  // rowLines: per row of the variable table, the line it was read from, when a complete
  // analysis read the table from these lines; else nothing.
  // parts: how many threads resolve the section (0: by its size and the machine's cores).
  GlobalOperands(const std::vector<std::string_view>& lines, const SectionRange& range,
                 const ListingTables& tables, const std::vector<std::uint32_t>* rowLines,
                 unsigned requestedParts)
      : tables_(tables) {
    if (range.FirstDataLine == 0) return;
    const std::size_t first = range.FirstDataLine;
    const std::size_t end = std::min<std::size_t>(std::size_t{range.LastDataLine} + 1, lines.size());
    if (end <= first) return;
    // The row each line of the section was read into: such a line is resolved already, as its
    // row says. Only the lines the table left out (hidden, of size 0) are resolved here.
    std::vector<std::uint32_t> rowAt;
    if (rowLines != nullptr) {
      rowAt.assign(end - first, kNone);
      for (std::size_t row = 0; row < rowLines->size(); ++row) {
        const std::size_t line = (*rowLines)[row];
        if (line >= first && line < end) rowAt[line - first] = static_cast<std::uint32_t>(row);
      }
    }
    // Resolving a name is most of the cost where the rows do not tell: the section is read in
    // parts side by side, then the parts are taken in order, up to the first line that could
    // not be read. Without rows every line is resolved, by one search built first; with rows
    // only the few lines the table left out are, after the parts, since the search costs more
    // to build than reading them.
    std::optional<Resolver> resolver;
    if (rowAt.empty()) resolver.emplace(tables);
    const std::size_t count = PartsFor(end - first, kResolvedPerPart, requestedParts);
    std::vector<ResolvedPart> parts(count);
    RunSideBySide(count, [&](std::size_t k) {
      parts[k] = ResolvePart(lines, first, first + (end - first) * k / count,
                             first + (end - first) * (k + 1) / count, rowAt,
                             resolver ? &*resolver : nullptr);
    });
    std::size_t taken = 0;  // the parts before the first that stopped, and that one
    while (taken < parts.size() && !parts[taken++].stopped) {
    }
    std::vector<Resolved> leftOut;
    for (std::size_t k = 0; k < taken; ++k) {
      for (const LeftOut& line : parts[k].leftOut) {
        if (!resolver) resolver.emplace(tables);
        std::optional<std::string> global = resolver->Global(line.listingName);
        if (global) leftOut.push_back({line.line, line.listingName, std::move(*global)});
      }
    }

    std::size_t total = leftOut.size();
    for (std::size_t k = 0; k < taken; ++k) total += parts[k].globals.size();
    globalNames_.reserve(total);  // never grows past this: the index below views its names
    NameViewMap<std::uint32_t, Latin1Fold> indexByName;
    std::vector<std::pair<std::string_view, std::uint32_t>> found;
    found.reserve(total);
    const auto take = [&](Resolved& global) {
      // Globals of one name in two modules are one name to the source analysis.
      auto at = indexByName.find(global.name);
      if (at == indexByName.end()) {
        globalNames_.push_back(std::move(global.name));
        at = indexByName
                 .emplace(globalNames_.back(), static_cast<std::uint32_t>(globalNames_.size() - 1))
                 .first;
      }
      found.emplace_back(global.listingName, at->second);
    };
    // In the section's order: the first line of a name decides its index and its slot.
    auto next = leftOut.begin();
    for (std::size_t k = 0; k < taken; ++k) {
      for (Resolved& global : parts[k].globals) {
        for (; next != leftOut.end() && next->line < global.line; ++next) take(*next);
        take(global);
      }
    }
    for (; next != leftOut.end(); ++next) take(*next);
    KeyByCopies(found, names_, slots_);
  }

  GlobalOperands(const GlobalOperands&) = delete;  // the keys view names_
  GlobalOperands& operator=(const GlobalOperands&) = delete;

  // The index of the global the word names (in Names()), or kNone.
  std::uint32_t Find(std::string_view word) const {
    const auto found = slots_.find(word);
    return found == slots_.end() ? kNone : found->second;
  }

  const std::vector<std::string>& Names() const { return globalNames_; }

 private:
  // (module, name) compared exactly, viewing the table's own strings.
  struct PairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const {
      const NameHash<ExactFold> hash;
      return hash(key.first) * 31 + hash(key.second);
    }
  };
  using ModuleAndNameSet = HashSetOf<std::pair<std::string_view, std::string_view>, PairHash,
                                     std::equal_to<std::pair<std::string_view, std::string_view>>>;

  // The ownership search, and whether what it finds is a global of the table: a name the hide
  // list left out of the table, or a local, is no global here either.
  class Resolver {
   public:
    explicit Resolver(const ListingTables& tables) : tables_(tables), owners_(tables) {
      const std::vector<VariableItem>& table = tables.VariableTable;
      // The analysis sorts the table by name: then a name is found by halving, without a set.
      sorted_ = std::is_sorted(table.begin(), table.end(), ByName());
      if (sorted_) return;
      globals_.reserve(table.size());
      for (const VariableItem& variable : table) {
        if (variable.Routine.empty()) globals_.emplace(variable.Module, variable.Name);
      }
    }

    // The table's name of the global the section's name resolves to, or nothing.
    std::optional<std::string> Global(std::string_view listingName) const {
      VariableItem variable;
      try {
        variable = owners_.Resolve(listingName);
      } catch (const VantrelError&) {
        return std::nullopt;
      }
      if (!variable.Routine.empty() || !IsGlobal(variable.Module, variable.Name)) return std::nullopt;
      return std::move(variable.Name);
    }

   private:
    struct ByName {
      bool operator()(const VariableItem& a, const VariableItem& b) const { return a.Name < b.Name; }
      bool operator()(const VariableItem& a, std::string_view b) const { return a.Name < b; }
      bool operator()(std::string_view a, const VariableItem& b) const { return a < b.Name; }
    };

    bool IsGlobal(std::string_view module, std::string_view name) const {
      if (!sorted_) return globals_.contains({module, name});
      const auto [from, to] =
          std::equal_range(tables_.VariableTable.begin(), tables_.VariableTable.end(), name, ByName());
      return std::any_of(from, to, [&](const VariableItem& variable) {
        return variable.Routine.empty() && variable.Module == module;
      });
    }

    const ListingTables& tables_;
    VariableOwners owners_;
    bool sorted_ = false;
    ModuleAndNameSet globals_;
  };

  // A global of the section: its line, its name as written and as the variable table has it.
  struct Resolved {
    std::size_t line = 0;
    std::string_view listingName;
    std::string name;
  };
  // A data line the variable table left out, to be resolved.
  struct LeftOut {
    std::size_t line = 0;
    std::string_view listingName;
  };
  struct ResolvedPart {
    std::vector<Resolved> globals;  // in section order
    std::vector<LeftOut> leftOut;   // in section order, when no resolver was at hand
    bool stopped = false;           // a line of the part could not be read: nothing after counts
  };

  // The lines [from, to) of the section resolved; first: the section's first data line. A data
  // line that cannot be read ends the part, as it ends the listing analysis's table.
  ResolvedPart ResolvePart(const std::vector<std::string_view>& lines, std::size_t first,
                           std::size_t from, std::size_t to,
                           const std::vector<std::uint32_t>& rowAt,
                           const Resolver* resolver) const {
    ResolvedPart part;
    for (std::size_t i = from; i < to; ++i) {
      std::optional<DataLine> data;
      try {
        data = SplitDataLine(lines[i]);
      } catch (const VantrelError&) {
        part.stopped = true;
        return part;
      }
      if (!data || data->name.empty()) continue;
      if (!rowAt.empty() && rowAt[i - first] != kNone) {
        const VariableItem& row = tables_.VariableTable[rowAt[i - first]];
        if (row.Routine.empty()) part.globals.push_back({i, data->name, row.Name});
      } else if (resolver == nullptr) {
        part.leftOut.push_back({i, data->name});
      } else if (std::optional<std::string> global = resolver->Global(data->name)) {
        part.globals.push_back({i, data->name, std::move(*global)});
      }
    }
    return part;
  }

  const ListingTables& tables_;
  std::string names_;  // the globals' names as written, one after the other: the keys of slots_
  NameViewMap<std::uint32_t> slots_;
  std::vector<std::string> globalNames_;
};

// What every part of the code part is read against: the sections, the routines section's names
// and the globals' names. Built once, then only read, by readers on several threads at once.
class CodeContext {
 public:
  CodeContext(const StringList& listingLines, const ListingTables& listingTables,
              unsigned requestedParts)
      : lines(listingLines.Views()),
        tables(listingTables),
        readWhole(ReadWhole(listingLines, listingTables)),
        sections(readWhole ? Recorded(listingTables.Origins) : LocateListingSections(listingLines)) {
    // Independent of each other: built side by side.
    RunSideBySide(2, [&](std::size_t k) {
      if (k == 0) {
        globals_.emplace(lines, sections.Variables, listingTables,
                         readWhole ? &listingTables.Origins.VariableLines : nullptr, requestedParts);
      } else {
        routines_.emplace(lines, sections.Routines, listingTables.RoutineTable.size());
      }
    });
  }

  const RoutineRows& Routines() const { return *routines_; }
  const GlobalOperands& Globals() const { return *globals_; }

  // The blocks the lines [from, to) open at most: their labels that may open one (BlockLabel
  // without its lookup: a label of the section or any other label that is no local label).
  std::size_t BlocksAtMost(std::size_t from, std::size_t to) const {
    const bool localNames = routines_->HasLocalLabelNames();
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
      const std::string_view label = LabelOf(TrimView(lines[i]));
      if (!label.empty() && (localNames || !StartsWith(label, "L_"))) ++count;
    }
    return count;
  }

  // Whether a complete analysis read the tables from these lines: then where the sections are
  // and which row each variables line became is known.
  static bool ReadWhole(const StringList& listingLines, const ListingTables& tables) {
    const ListingOrigins& origins = tables.Origins;
    return origins.LineCount != 0 && origins.LineCount == listingLines.Count() &&
           origins.VariableLines.size() == tables.VariableTable.size();
  }

  static ListingSections Recorded(const ListingOrigins& origins) {
    ListingSections sections;
    sections.Routines = {origins.RoutinesFirst, origins.RoutinesLast};
    sections.Variables = {origins.VariablesFirst, origins.VariablesLast};
    return sections;
  }

  // The first of the two section headers (three lines above its first data line), else the end
  // of the lines.
  std::size_t CodeEnd() const {
    std::size_t end = lines.size();
    for (const SectionRange& range : {sections.Routines, sections.Variables}) {
      if (range.FirstDataLine >= 3) end = std::min<std::size_t>(end, range.FirstDataLine - 3);
    }
    return end;
  }

  // The row of the routines section a label names, or nothing; a label that is neither a row
  // nor a local label ("L_Motor_Start1", a jump target inside the routine) opens a block too.
  std::optional<std::uint32_t> BlockLabel(std::string_view label, bool& opensBlock) const {
    const bool local = StartsWith(label, "L_");
    if (local && !routines_->HasLocalLabelNames()) {
      opensBlock = false;
      return std::nullopt;
    }
    const std::optional<std::uint32_t> row = routines_->Find(label);
    opensBlock = row || !local;
    return row;
  }

  const std::vector<std::string_view>& lines;
  const ListingTables& tables;
  bool readWhole;
  ListingSections sections;

 private:
  std::optional<RoutineRows> routines_;
  std::optional<GlobalOperands> globals_;
};

// Reads the lines [from, to) of the code part into blocks. A part starts at a label that opens
// a block (or at the first line) and ends where the next part starts, so parts read side by
// side give the blocks one reader of the whole would.
class PartReader {
 public:
  explicit PartReader(const CodeContext& context)
      : context_(context),
        seenIn_(context.Globals().Names().size(), 0),
        callSeenIn_(context.Routines().RowCount()) {}

  // Reads [from, to) into the blocks slots[0..room), room at least BlocksAtMost(from, to);
  // gives how many it filled.
  std::size_t Read(std::size_t from, std::size_t to, CompiledRoutine* slots, std::size_t room) {
    slots_ = slots;
    room_ = room;
    const std::vector<std::string_view>& lines = context_.lines;
    for (std::size_t i = from; i < to; ++i) {
      const std::string_view trimmed = TrimView(lines[i]);
      if (trimmed.empty()) continue;
      if (trimmed.front() == ';') {
        Comment(trimmed);
        continue;
      }
      const std::string_view label = LabelOf(trimmed);
      if (!label.empty()) {
        Label(label, i);
        continue;
      }
      if (current_ != nullptr) {
        line_ = i;
        Instruction(trimmed);
      }
    }
    EndBlock();
    return used_;
  }

  // What the part's lines gave to warn about, in line order.
  std::vector<std::string> TakeWarnings() { return std::move(warnings_); }

 private:
  void Comment(std::string_view trimmed) {
    if (StartsWith(trimmed, kEndOfBlock)) {
      EndBlock();
      return;
    }
    if (current_ == nullptr) return;
    const std::optional<MarkView> mark = ReadMarker(trimmed);
    if (!mark) return;
    // Kept as views until the block ends: most blocks carry many markers, and only the first
    // and the last are kept.
    if (!firstMark_) firstMark_ = mark;
    lastMark_ = mark;
  }

  // The open block's markers written to it; no block is open afterwards.
  void EndBlock() {
    if (current_ != nullptr) {
      // Named once the block is complete, so that each list is allocated once.
      const std::vector<std::string>& names = context_.Globals().Names();
      current_->Globals.reserve(blockGlobals_.size());
      for (const std::uint32_t global : blockGlobals_) current_->Globals.push_back(names[global]);
      if (firstMark_) current_->FirstLine = SourceMark{std::string(firstMark_->File), firstMark_->Line};
      if (lastMark_) current_->LastLine = SourceMark{std::string(lastMark_->File), lastMark_->Line};
    }
    current_ = nullptr;
    firstMark_.reset();
    lastMark_.reset();
    blockGlobals_.clear();
  }

  void Label(std::string_view label, std::size_t index) {
    bool opensBlock = false;
    const std::optional<std::uint32_t> row = context_.BlockLabel(label, opensBlock);
    if (!opensBlock) return;
    EndBlock();
    // BlocksAtMost counted this label: running out of slots is a fault of this reader.
    if (used_ >= room_) throw std::logic_error("ReadCompiledCode: more blocks than counted");
    CompiledRoutine& routine = slots_[used_++];
    routine.Label = std::string(label);
    if (row) {
      const ProcedureItem& item = context_.tables.RoutineTable[*row];
      routine.Name = item.Name;
      routine.Module = item.Module;
      routine.RoutineIndex = *row;
    } else {
      routine.Name = std::string(StartsWith(label, "_") ? label.substr(1) : label);
    }
    routine.LabelLine = static_cast<std::uint32_t>(std::min<std::size_t>(index + 1, kNone));
    current_ = &routine;
    openFrame_ = 0;
    ++block_;
    otherCallsSeen_.clear();
  }

  void Instruction(std::string_view trimmed) {
    const InstructionParts parts = SplitInstruction(trimmed);
    const std::string_view mnemonic = parts.mnemonic;
    const std::string_view operands = parts.operands;
    if (mnemonic.empty()) return;

    const Mnemonic kind = Classify(mnemonic);
    switch (kind) {
      case Mnemonic::kCall:
        Call(operands);
        return;
      case Mnemonic::kLink:
        if (const std::optional<ImmediateValue> bytes = Immediate(operands)) {
          if (bytes->Clamped) WarnClamped(mnemonic, operands);
          openFrame_ = bytes->Value + 2;
          current_->FrameBytes =
              std::max(current_->FrameBytes, static_cast<std::uint32_t>(openFrame_));
          Step(openFrame_);
        }
        return;
      case Mnemonic::kUnlink:
        Step(-openFrame_);
        openFrame_ = 0;
        return;
      case Mnemonic::kPush:
      case Mnemonic::kPushDouble:
      case Mnemonic::kPop:
      case Mnemonic::kPopDouble:
        // An 8-bit core's PUSH and POP take no operand: they move the return stack, whose
        // levels the call graph counts.
        if (!TrimView(operands).empty()) {
          const bool wide = kind == Mnemonic::kPushDouble || kind == Mnemonic::kPopDouble;
          const bool push = kind == Mnemonic::kPush || kind == Mnemonic::kPushDouble;
          if (push) current_->PushWords += wide ? 2 : 1;
          Step((wide ? 4 : 2) * (push ? 1 : -1));
        }
        break;
      case Mnemonic::kAdd:
      case Mnemonic::kSub:
        StackAdjustment(mnemonic, operands, kind == Mnemonic::kAdd ? 1 : -1);
        break;
      case Mnemonic::kPushShadow:
      case Mnemonic::kPopShadow:
      case Mnemonic::kOther:
        break;
    }
    Operands(operands);
  }

  // "ADD #6, W15" or "ADD W15, #6, W15": the stack pointer moved by a constant.
  void StackAdjustment(std::string_view mnemonic, std::string_view operands, std::int32_t sign) {
    const std::vector<std::string_view> parts = SplitOperands(operands);
    std::optional<ImmediateValue> bytes;
    if (parts.size() == 2 && IsStackPointer(parts[1])) bytes = Immediate(parts[0]);
    if (parts.size() == 3 && IsStackPointer(parts[0]) && IsStackPointer(parts[2])) {
      bytes = Immediate(parts[1]);
    }
    if (!bytes) return;
    if (bytes->Clamped) WarnClamped(mnemonic, operands);
    Step(sign * bytes->Value);
  }

  // A literal too large for any stack, named with its line (the instruction cut to a readable
  // length: the literal may be megabytes of digits).
  void WarnClamped(std::string_view mnemonic, std::string_view operands) {
    if (warnings_.size() >= kMaxCodeWarnings) return;
    constexpr std::size_t kShown = 40;
    std::string shown(TrimView(operands).substr(0, kShown));
    if (TrimView(operands).size() > kShown) shown += "...";
    warnings_.push_back("listing line " + std::to_string(line_ + 1) + ": " +
                        std::string(mnemonic) + " " + shown + " moves the stack by more than " +
                        std::to_string(kMaxStackLiteral) + " bytes: taken as " +
                        std::to_string(kMaxStackLiteral));
  }

  void Step(std::int32_t delta) {
    if (delta != 0) current_->Steps.push_back(StackStep{delta, -1});
  }

  // A call's target named as a block's Name is: the routine table's name of the section entry
  // it equals, with or without its one leading "_" ("_Utils_Clamp" calls "Utils_Clamp"), or the
  // target less that "_". Calls of one callee are one entry of Calls: a routine of the table is
  // known by its row, any other callee by its name ignoring case (no such name equals a row's).
  void Call(std::string_view operands) {
    std::size_t at = 0;
    std::string_view target = NextToken(operands, at);
    target = target.substr(0, target.find(','));
    if (target.empty() || !IsWordChar(target.front()) || IsDigit(target.front()) ||
        IsWorkingRegister(target)) {
      return;
    }
    const RoutineRows& rows = context_.Routines();
    std::optional<std::uint32_t> row = rows.Find(target);
    const std::string_view stripped = StartsWith(target, "_") ? target.substr(1) : target;
    if (!row && stripped.size() != target.size()) row = rows.Find(stripped);
    // "CALL _" names nothing once its "_" is taken off: no routine to call (a routine of no
    // name would stand in the graph as a callee nobody could find).
    if (!row && stripped.empty()) return;
    const auto nextIndex = static_cast<std::uint32_t>(current_->Calls.size());
    std::uint32_t index = nextIndex;
    if (row) {
      CallSeen& seen = callSeenIn_[*row];
      if (seen.block == block_) {
        index = seen.index;
      } else {
        seen = {block_, nextIndex};
        current_->Calls.push_back(context_.tables.RoutineTable[*row].Name);
      }
    } else {
      const auto [found, isNew] = InsertName(otherCallsSeen_, stripped, nextIndex);
      if (isNew) current_->Calls.emplace_back(stripped);
      index = *found;
    }
    current_->Steps.push_back(StackStep{0, static_cast<std::int32_t>(index)});
  }

  // Every word of the operands that is a global's name in the variables section.
  void Operands(std::string_view operands) {
    ForEachOperandWord(operands, [&](std::string_view word) {
      const std::uint32_t global = context_.Globals().Find(word);
      if (global == kNone || seenIn_[global] == block_) return;
      seenIn_[global] = block_;
      blockGlobals_.push_back(global);
    });
  }

  struct CallSeen {
    std::uint32_t block = 0;  // the last block that called the row (0: none)
    std::uint32_t index = 0;  // its index in that block's Calls
  };

  const CodeContext& context_;
  CompiledRoutine* slots_ = nullptr;  // the part's blocks, in the code's one vector
  std::size_t room_ = 0;
  std::size_t used_ = 0;
  std::vector<std::string> warnings_;
  std::size_t line_ = 0;  // index of the line being read
  CompiledRoutine* current_ = nullptr;  // the block being read, one of slots_
  std::optional<MarkView> firstMark_, lastMark_;  // the open block's markers so far
  std::vector<std::uint32_t> blockGlobals_;        // the open block's globals so far (Names())
  std::int32_t openFrame_ = 0;
  std::uint32_t block_ = 0;            // numbers the blocks from 1, for the marks below
  std::vector<std::uint32_t> seenIn_;  // per global: the last block that named it
  std::vector<CallSeen> callSeenIn_;   // per row of the routines section
  NameMap<std::uint32_t, Latin1Fold> otherCallsSeen_;  // the open block's other callees
};

// Where the parts start: the first line, then for each further part the first label at or after
// its even share of the lines that opens a block. A code part with fewer such labels has fewer
// parts (one block of a million lines is one part).
std::vector<std::size_t> PartStarts(const CodeContext& context, std::size_t codeEnd,
                                    unsigned parts) {
  std::vector<std::size_t> starts{0};
  for (unsigned k = 1; k < parts; ++k) {
    std::size_t i = std::max(codeEnd / parts * k, starts.back() + 1);
    for (; i < codeEnd; ++i) {
      const std::string_view label = LabelOf(TrimView(context.lines[i]));
      bool opensBlock = false;
      if (!label.empty()) context.BlockLabel(label, opensBlock);
      if (opensBlock) break;
    }
    if (i >= codeEnd) break;
    starts.push_back(i);
  }
  return starts;
}



}  // namespace

namespace {

// Which half of the index holds a name.
std::size_t IndexHalf(std::string_view name) { return NameHash<Latin1Fold>{}(name) >> 63; }

// Routines below which one thread builds the whole index.
constexpr std::size_t kRoutinesPerIndexHalf = 8192;

}  // namespace

std::optional<std::uint32_t> CompiledCode::Find(std::string_view name) const {
  const NameViewMap<std::uint32_t, Latin1Fold>& half = byName_[IndexHalf(name)];
  const auto found = half.find(name);
  if (found == half.end()) return std::nullopt;
  return found->second;
}

void CompiledCode::BuildIndex() {
  const auto buildHalf = [this](std::size_t k) {
    NameViewMap<std::uint32_t, Latin1Fold>& half = byName_[k];
    half.clear();
    half.reserve(Routines.size() / 2 + 1);
    for (std::size_t i = 0; i < Routines.size(); ++i) {
      // In listing order: the first of equal names stays.
      if (IndexHalf(Routines[i].Name) == k) {
        half.try_emplace(Routines[i].Name, static_cast<std::uint32_t>(i));
      }
    }
  };
  if (Routines.size() < kRoutinesPerIndexHalf) {
    buildHalf(0);
    buildHalf(1);
  } else {
    RunSideBySide(2, buildHalf);
  }
}

CompiledCode ReadCompiledCode(const StringList& listingLines, const ListingTables& tables,
                              unsigned parts) {
  const CodeContext context(listingLines, tables, parts);
  const std::size_t codeEnd = std::min(context.CodeEnd(), context.lines.size());
  const std::vector<std::size_t> starts =
      PartStarts(context, codeEnd, static_cast<unsigned>(PartsFor(codeEnd, kLinesPerPart, parts)));

  // The blocks are read into one vector sized once, each part into its own run of it (as many
  // slots as its labels may open blocks), and the runs closed up afterwards. A vector grown
  // block by block held up to three times the blocks' bytes while it moved, and parts read
  // apart were copied once more to be joined.
  const std::size_t partCount = starts.size();
  const auto partEnd = [&](std::size_t k) { return k + 1 < partCount ? starts[k + 1] : codeEnd; };
  std::vector<std::size_t> offsets(partCount + 1, 0);
  RunSideBySide(partCount, [&](std::size_t k) {
    offsets[k + 1] = context.BlocksAtMost(starts[k], partEnd(k));
  });
  for (std::size_t k = 0; k < partCount; ++k) offsets[k + 1] += offsets[k];
  CompiledCode code;
  code.Routines.resize(offsets.back());
  std::vector<std::size_t> used(partCount, 0);
  std::vector<std::vector<std::string>> warnings(partCount);
  RunSideBySide(partCount, [&](std::size_t k) {
    PartReader reader(context);
    used[k] = reader.Read(starts[k], partEnd(k), code.Routines.data() + offsets[k],
                          offsets[k + 1] - offsets[k]);
    warnings[k] = reader.TakeWarnings();
  });
  std::size_t filled = used.front();
  for (std::size_t k = 1; k < partCount; ++k) {
    for (std::size_t i = offsets[k]; i < offsets[k] + used[k]; ++i, ++filled) {
      if (i != filled) code.Routines[filled] = std::move(code.Routines[i]);
    }
  }
  code.Routines.erase(code.Routines.begin() + static_cast<std::ptrdiff_t>(filled),
                      code.Routines.end());
  for (std::vector<std::string>& part : warnings) {
    for (std::string& warning : part) {
      if (code.Warnings.size() < kMaxCodeWarnings) code.Warnings.push_back(std::move(warning));
    }
  }
  code.BuildIndex();
  return code;
}

}  // namespace vantrel
