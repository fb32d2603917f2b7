// The traces that locals leave in the compiled code of the 16-bit cores, which keep them in a
// frame on the stack or in working registers instead of the RAM the variables section lists.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/data_line.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

constexpr std::string_view kRegisterNote = " start address is:";

// A label line: "Net_Tcp_Eth_Tcp_Process:" (never a comment, never a local "L_..." label).
bool IsBlockLabel(std::string_view trimmed) {
  return trimmed.size() > 1 && trimmed.front() != ';' && trimmed.back() == ':' &&
         !StartsWith(trimmed, "L_");
}

// The source text of a marker line ";Net_Tcp.mpas,125 :: LocalCount := 0;", or nothing for
// any other comment: a file name with a line number, then "::".
std::optional<std::string_view> MarkerText(std::string_view trimmed) {
  const std::size_t colons = trimmed.find("::");
  if (colons == std::string_view::npos) return std::nullopt;
  const std::string_view head = TrimView(trimmed.substr(1, colons - 1));
  const std::size_t comma = head.rfind(',');
  if (comma == std::string_view::npos || comma + 1 >= head.size()) return std::nullopt;
  for (const char c : head.substr(comma + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return trimmed.substr(colons + 2);
}

// "W5" and the like: a working register of the 16-bit cores (W0 to W15).
bool IsWorkingRegister(std::string_view text) {
  if (text.size() < 2 || text.size() > 3 || (text[0] != 'W' && text[0] != 'w')) return false;
  unsigned number = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number <= 15;
}

// "; iBuffer start address is: 10 (W5)" gives iBuffer and W5; a note of any other place
// (an address in RAM) gives nothing: the variables section lists those.
bool RegisterNote(std::string_view trimmed, std::string_view& name, std::string_view& where) {
  const std::size_t at = trimmed.find(kRegisterNote);
  if (at == std::string_view::npos || at < 2) return false;
  const std::string_view rest = trimmed.substr(at + kRegisterNote.size());
  const std::size_t open = rest.rfind('(');
  const std::size_t close = rest.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return false;
  }
  name = TrimView(trimmed.substr(1, at - 1));
  where = TrimView(rest.substr(open + 1, close - open - 1));
  return !name.empty() && IsWorkingRegister(where);
}

// An instruction line "0x06DC\t0x3AD6E6\t\tLNK\t#4": its third field is the mnemonic.
bool OpensFrame(std::string_view trimmed) {
  if (!StartsWith(trimmed, "0x") && !StartsWith(trimmed, "0X")) return false;
  std::size_t at = 0;
  std::string_view field;
  for (int k = 0; k < 3; ++k) {
    while (at < trimmed.size() && IsBlank(trimmed[at])) ++at;
    const std::size_t start = at;
    while (at < trimmed.size() && !IsBlank(trimmed[at])) ++at;
    field = trimmed.substr(start, at - start);
  }
  return EqualsUpper(field, "LNK");
}

bool IsWordChar(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The words of a marker's source text into words, upper case ("LocalCount := 0;" gives
// LOCALCOUNT); a word that starts with a digit is a number.
void AddWords(std::string_view text, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    if (text[start] >= '0' && text[start] <= '9') continue;
    std::string word;
    UpperInto(text.substr(start, i - start), word);
    words.push_back(std::move(word));
  }
}

// One routine's code while it is read.
struct Block {
  bool frame = false;
  std::vector<std::pair<std::string, std::string>> registers;
  // The lines of its blocks, [first, last), read again for their markers only if a frame
  // opens: most routines of a listing (every routine of an 8-bit one) open none.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
};

}  // namespace

void ReadLocalTraces(const StringList& listingLines, const ListingSections& sections,
                     ListingTables& tables) {
  tables.LocalTraces.clear();
  const std::vector<std::string_view>& lines = listingLines.Views();
  const SectionRange& routines = sections.Routines;
  if (routines.FirstDataLine == 0 || routines.LastDataLine == 0) return;

  // The routines section's labels as written (the table's names have lost their module), at
  // the rows ReadRoutineSection made of them: one per line it could split.
  NameViewMap<std::uint32_t, Latin1Fold> rowOfLabel;
  std::uint32_t row = 0;
  for (std::size_t i = routines.FirstDataLine;
       i <= routines.LastDataLine && i < lines.size() && row < tables.RoutineTable.size(); ++i) {
    const std::optional<DataLine> data = SplitDataLine(lines[i]);
    if (!data) continue;
    rowOfLabel.try_emplace(data->name, row);
    ++row;
  }

  // The code part ends at the first section's header.
  std::size_t codeEnd = lines.size();
  for (const SectionRange& range : {sections.Routines, sections.Variables, sections.Constants}) {
    if (range.FirstDataLine >= 3) codeEnd = std::min<std::size_t>(codeEnd, range.FirstDataLine - 3);
  }

  // A routine's code may stand in more than one block: its row gathers them all.
  std::vector<Block> blocks(tables.RoutineTable.size());
  std::vector<bool> seen(tables.RoutineTable.size(), false);
  long current = -1;
  // The current block ends where the next label (or the code part) does.
  const auto close = [&](std::size_t end) {
    if (current < 0) return;
    blocks[static_cast<std::size_t>(current)].spans.back().second = static_cast<std::uint32_t>(end);
  };
  for (std::size_t i = 0; i < codeEnd; ++i) {
    const std::string_view trimmed = TrimView(lines[i]);
    if (trimmed.empty()) continue;
    if (trimmed.front() == ';') {
      if (current < 0) continue;
      std::string_view name, where;
      // A marker line is no note, whatever its source text says.
      if (!MarkerText(trimmed) && RegisterNote(trimmed, name, where)) {
        blocks[static_cast<std::size_t>(current)].registers.emplace_back(std::string(name),
                                                                         std::string(where));
      }
      continue;
    }
    if (IsBlockLabel(trimmed)) {
      close(i);
      // A label the section does not list (a helper's internal entry) belongs to no routine.
      const auto found = rowOfLabel.find(trimmed.substr(0, trimmed.size() - 1));
      current = found == rowOfLabel.end() ? -1 : static_cast<long>(found->second);
      if (current >= 0) {
        seen[static_cast<std::size_t>(current)] = true;
        blocks[static_cast<std::size_t>(current)].spans.emplace_back(
            static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i));
      }
      continue;
    }
    if (current >= 0 && OpensFrame(trimmed)) blocks[static_cast<std::size_t>(current)].frame = true;
  }
  close(codeEnd);

  for (std::size_t k = 0; k < blocks.size(); ++k) {
    Block& block = blocks[k];
    if (!seen[k] || (!block.frame && block.registers.empty())) continue;
    LocalTrace trace;
    trace.Routine = tables.RoutineTable[k].Name;
    trace.Module = tables.RoutineTable[k].Module;
    trace.Frame = block.frame;
    trace.Registers = std::move(block.registers);
    if (block.frame) {
      for (const auto& [first, last] : block.spans) {
        for (std::size_t i = first; i < last; ++i) {
          const std::string_view trimmed = TrimView(lines[i]);
          if (trimmed.empty() || trimmed.front() != ';') continue;
          if (const std::optional<std::string_view> text = MarkerText(trimmed)) {
            AddWords(*text, trace.MarkerWords);
          }
        }
      }
      std::sort(trace.MarkerWords.begin(), trace.MarkerWords.end());
      trace.MarkerWords.erase(std::unique(trace.MarkerWords.begin(), trace.MarkerWords.end()),
                              trace.MarkerWords.end());
    }
    tables.LocalTraces.push_back(std::move(trace));
  }
  std::sort(tables.LocalTraces.begin(), tables.LocalTraces.end(),
            [](const LocalTrace& a, const LocalTrace& b) {
              return LocalTraceBefore(a.Routine, a.Module, b.Routine, b.Module);
            });
}

}  // namespace vantrel
