#include "listing/compiled_code.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/variable_owners.h"
#include "listing/data_line.h"
#include "support/errors.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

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

// "#8", "#0x10": the literal of an immediate operand, or nothing for anything else (a symbol,
// a value beyond 16 bits: no frame or adjustment of the stack pointer is that large).
std::optional<std::int32_t> Immediate(std::string_view operand) {
  operand = TrimView(operand);
  if (operand.size() < 2 || operand.front() != '#') return std::nullopt;
  operand.remove_prefix(1);
  std::uint32_t base = 10;
  if (operand.size() > 2 && operand[0] == '0' && (operand[1] == 'x' || operand[1] == 'X')) {
    base = 16;
    operand.remove_prefix(2);
  }
  if (operand.empty() || operand.size() > 6) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : operand) {
    std::int32_t digit = 0;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && UpperChar(c) >= 'A' && UpperChar(c) <= 'F') {
      digit = UpperChar(c) - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::int32_t>(base) + digit;
  }
  if (value > 0xFFFF) return std::nullopt;
  return value;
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
    ForEachDataLine(lines, range, [&](const DataLine& data) {
      if (found.size() >= tableSize) return false;
      found.emplace_back(data.name, static_cast<std::uint32_t>(found.size()));
      return true;
    });
    KeyByCopies(found, names_, rows_);
  }

  RoutineRows(const RoutineRows&) = delete;  // the keys view names_
  RoutineRows& operator=(const RoutineRows&) = delete;

  std::optional<std::uint32_t> Find(std::string_view name) const {
    const auto found = rows_.find(name);
    if (found == rows_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::string names_;  // the section's names one after the other: the keys of rows_
  NameViewMap<std::uint32_t, Latin1Fold> rows_;
};

// The variables section's names as written that are globals of the variable table, each with
// its index in Names(). The section is resolved as a whole when an operand first needs it: the
// ownership search's tables are built only then.
//
// Only the globals are kept, their names side by side in one buffer that the keys view: nearly
// every instruction looks a word up, most words name locals and parameters, and a small table
// answers those from its control bytes alone, while a table of every name, keyed by views of the
// listing's lines spread over the whole file, missed the cache twice per lookup.
class GlobalOperands {
 public:
  GlobalOperands(const std::vector<std::string_view>& lines, const SectionRange& range,
                 const ListingTables& tables)
      : lines_(lines), range_(range), tables_(tables) {}

  GlobalOperands(const GlobalOperands&) = delete;  // the keys view names_
  GlobalOperands& operator=(const GlobalOperands&) = delete;

  // The index of the global the word names (in Names()), or kNone.
  std::uint32_t Find(std::string_view word) {
    if (!resolved_) ResolveSection();
    const auto found = slots_.find(word);
    return found == slots_.end() ? kNone : found->second;
  }

  const std::vector<std::string>& Names() const { return globalNames_; }

 private:
  void ResolveSection() {
    resolved_ = true;
    if (range_.FirstDataLine == 0) return;
    const VariableOwners owners(tables_);
    // The globals of the table as (module, name): a name the hide list left out of the table,
    // or a local, is no global here either.
    NameSet<> globals;
    for (const VariableItem& variable : tables_.VariableTable) {
      if (variable.Routine.empty()) InsertName(globals, Key(variable.Module, variable.Name));
    }
    NameMap<std::uint32_t, Latin1Fold> indexByName;
    std::vector<std::pair<std::string_view, std::uint32_t>> found;
    ForEachDataLine(lines_, range_, [&](const DataLine& data) {
      if (data.name.empty()) return true;
      VariableItem variable;
      try {
        variable = owners.Resolve(data.name);
      } catch (const VantrelError&) {
        return true;
      }
      if (!variable.Routine.empty() || !globals.contains(Key(variable.Module, variable.Name))) {
        return true;
      }
      // Globals of one name in two modules are one name to the source analysis.
      const auto [index, isNew] = InsertName(indexByName, variable.Name,
                                             static_cast<std::uint32_t>(globalNames_.size()));
      if (isNew) globalNames_.push_back(variable.Name);
      found.emplace_back(data.name, *index);
      return true;
    });
    KeyByCopies(found, names_, slots_);
  }

  static std::string Key(std::string_view module, std::string_view name) {
    std::string key(module);
    key += '\n';
    key += name;
    return key;
  }

  const std::vector<std::string_view>& lines_;
  SectionRange range_;
  const ListingTables& tables_;
  bool resolved_ = false;
  std::string names_;  // the globals' names as written, one after the other: the keys of slots_
  NameViewMap<std::uint32_t> slots_;
  std::vector<std::string> globalNames_;
};

class Reader {
 public:
  Reader(const StringList& listingLines, const ListingTables& tables)
      : lines_(listingLines.Views()),
        tables_(tables),
        sections_(SectionsOf(tables, listingLines)),
        routines_(lines_, sections_.Routines, tables.RoutineTable.size()),
        globals_(lines_, sections_.Variables, tables) {}

  CompiledCode Read() {
    const std::size_t codeEnd = std::min(CodeEnd(), lines_.size());
    for (std::size_t i = 0; i < codeEnd; ++i) {
      const std::string_view trimmed = TrimView(lines_[i]);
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
      if (current_ != nullptr) Instruction(trimmed);
    }
    EndBlock();
    code_.BuildIndex();
    return std::move(code_);
  }

 private:
  // Both sections in one pass that reads only the first bytes of most lines: a small part of
  // the listing analysis's cost.
  static ListingSections SectionsOf(const ListingTables&, const StringList& lines) {
    return LocateListingSections(lines);
  }

  // The first of the two section headers (three lines above its first data line), else the end
  // of the lines.
  std::size_t CodeEnd() const {
    std::size_t end = lines_.size();
    for (const SectionRange& range : {sections_.Routines, sections_.Variables}) {
      if (range.FirstDataLine >= 3) end = std::min<std::size_t>(end, range.FirstDataLine - 3);
    }
    return end;
  }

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
      current_->Globals.reserve(blockGlobals_.size());
      for (const std::uint32_t global : blockGlobals_) {
        current_->Globals.push_back(globals_.Names()[global]);
      }
      if (firstMark_) current_->FirstLine = SourceMark{std::string(firstMark_->File), firstMark_->Line};
      if (lastMark_) current_->LastLine = SourceMark{std::string(lastMark_->File), lastMark_->Line};
    }
    current_ = nullptr;
    firstMark_.reset();
    lastMark_.reset();
    blockGlobals_.clear();
  }

  void Label(std::string_view label, std::size_t index) {
    const std::optional<std::uint32_t> row = routines_.Find(label);
    // A local label ("L_Motor_Start1") is a jump target inside the routine.
    if (!row && StartsWith(label, "L_")) return;
    EndBlock();
    CompiledRoutine& routine = code_.Routines.emplace_back();
    routine.Label = std::string(label);
    if (row) {
      const ProcedureItem& item = tables_.RoutineTable[*row];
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
    callsSeen_.clear();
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
        if (const std::optional<std::int32_t> bytes = Immediate(operands)) {
          openFrame_ = *bytes + 2;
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
        StackAdjustment(operands, kind == Mnemonic::kAdd ? 1 : -1);
        break;
      case Mnemonic::kPushShadow:
      case Mnemonic::kPopShadow:
      case Mnemonic::kOther:
        break;
    }
    Operands(operands);
  }

  // "ADD #6, W15" or "ADD W15, #6, W15": the stack pointer moved by a constant.
  void StackAdjustment(std::string_view operands, std::int32_t sign) {
    const std::vector<std::string_view> parts = SplitOperands(operands);
    std::optional<std::int32_t> bytes;
    if (parts.size() == 2 && IsStackPointer(parts[1])) bytes = Immediate(parts[0]);
    if (parts.size() == 3 && IsStackPointer(parts[0]) && IsStackPointer(parts[2])) {
      bytes = Immediate(parts[1]);
    }
    if (bytes) Step(sign * *bytes);
  }

  void Step(std::int32_t delta) {
    if (delta != 0) current_->Steps.push_back(StackStep{delta, -1});
  }

  void Call(std::string_view operands) {
    std::size_t at = 0;
    std::string_view target = NextToken(operands, at);
    target = target.substr(0, target.find(','));
    if (target.empty() || !IsWordChar(target.front()) || IsDigit(target.front()) ||
        IsWorkingRegister(target)) {
      return;
    }
    std::string name = CalleeName(target);
    const auto [index, isNew] =
        InsertName(callsSeen_, name, static_cast<std::uint32_t>(current_->Calls.size()));
    if (isNew) current_->Calls.push_back(std::move(name));
    current_->Steps.push_back(StackStep{0, static_cast<std::int32_t>(*index)});
  }

  // A call's target named as a block's Name is: the routine table's name of the section entry
  // it equals, with or without its one leading "_" ("_Utils_Clamp" calls "Utils_Clamp"), or the
  // target less that "_".
  std::string CalleeName(std::string_view target) const {
    std::optional<std::uint32_t> row = routines_.Find(target);
    const std::string_view stripped = StartsWith(target, "_") ? target.substr(1) : target;
    if (!row && stripped.size() != target.size()) row = routines_.Find(stripped);
    if (row) return tables_.RoutineTable[*row].Name;
    return std::string(stripped);
  }

  // Every word of the operands that is a global's name in the variables section.
  void Operands(std::string_view operands) {
    ForEachOperandWord(operands, [&](std::string_view word) {
      const std::uint32_t global = globals_.Find(word);
      if (global == kNone) return;
      if (global >= seenIn_.size()) seenIn_.resize(std::size_t{global} + 1, 0);
      if (seenIn_[global] == block_) return;
      seenIn_[global] = block_;
      blockGlobals_.push_back(global);
    });
  }

  const std::vector<std::string_view>& lines_;
  const ListingTables& tables_;
  ListingSections sections_;
  RoutineRows routines_;
  GlobalOperands globals_;
  CompiledCode code_;
  CompiledRoutine* current_ = nullptr;  // the block being read; Routines does not grow under it
                                        // without a new label replacing it
  std::optional<MarkView> firstMark_, lastMark_;  // the open block's markers so far
  std::vector<std::uint32_t> blockGlobals_;        // the open block's globals so far (Names())
  std::int32_t openFrame_ = 0;
  std::uint32_t block_ = 0;              // numbers the blocks for seenIn_ (one per label line)
  std::vector<std::uint32_t> seenIn_;    // per global: the last block that named it
  NameMap<std::uint32_t, Latin1Fold> callsSeen_;
};

}  // namespace

std::optional<std::uint32_t> CompiledCode::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  if (found == byName_.end()) return std::nullopt;
  return found->second;
}

void CompiledCode::BuildIndex() {
  byName_.clear();
  for (std::size_t i = 0; i < Routines.size(); ++i) {
    InsertName(byName_, Routines[i].Name, static_cast<std::uint32_t>(i));
  }
}

CompiledCode ReadCompiledCode(const StringList& listingLines, const ListingTables& tables) {
  Reader reader(listingLines, tables);
  return reader.Read();
}

}  // namespace vantrel
