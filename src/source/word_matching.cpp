#include "source/word_matching.h"

#include <array>
#include <string>

#include "source/comment_states.h"
#include "support/errors.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// The words that are never identifiers, in the order they are searched.
constexpr std::array<std::string_view, 91> kReservedWords = {
    "absolute",    "and",       "array",
    "asm",         "at",        "bdata",
    "begin",       "bit",       "break",
    "case",        "continue",  "dec",
    "div",         "do",        "downto",
    "end",         "else",      "exit",
    "for",         "goto",      "if",
    "inc",         "label",     "mod",
    "nil",         "not",       "or",
    "repeat",      "sbit",      "set",
    "shl",         "shr",       "then",
    "to",          "until",     "while",
    "xor",         "+",         "-",
    ">",           "<",         ">=",
    "<=",          "=",         ":=",
    ";",           ":",         "byte",
    "word",        "integer",   "dword",
    "longint",     "shortint",  "boolean",
    "org",         "true",      "false",
    "result",      "^",         "<>",
    "Lo",          "Hi",        "Higher",
    "Highest",     "Inc",       "Dec",
    "Chr",         "Ord",       "SetBit",
    "ClearBit",    "TestBit",   "Delay_us",
    "Delay_ms",    "Vdelay_ms", "Vdelay_Advanded_ms",
    "Delay_Cyc",   "Clock_kHz", "Clock_MHz",
    "Reset",       "ClrWdt",    "DisableContextSaving",
    "SetFuncCall", "SetOrg",    "GetDateTime",
    "GetVersion",  "function",  "procedure",
    "var",         "const",     "of",
    "string"};

// Only equality matters, so a hash set over the same words gives the table scan's answer.
const UpperNameSet& ReservedWordSet() {
  static const UpperNameSet set(kReservedWords.begin(), kReservedWords.end());
  return set;
}

const CharSet kIdentifierDelimiters = {' ', '(', ')', '*', '+', ',', '-', '.', '/',
                                       ':', ';', '<', '=', '>', '@', '[', ']', '^'};

// Longest trimmed text ExtractIdentifiers takes: its positions run to the length + 2 and are
// 16-bit values.
constexpr std::size_t kMaxIdentifierText = 65533;

// 1-based position of the first occurrence of word in text, both taken in upper case.
std::size_t PosUpper(std::string_view word, std::string_view text) {
  const std::size_t m = word.size();
  if (m == 0 || m > text.size()) return 0;
  const char first = UpperChar(word[0]);
  for (std::size_t at = 0; at + m <= text.size(); ++at) {
    if (UpperChar(text[at]) != first) continue;
    if (EqualsUpper(text.substr(at, m), word)) return at + 1;
  }
  return 0;
}

bool StartsIdentifierBadly(char c) {
  return c == '#' || c == '$' || c == '%' || c == '\'' || c == '-' || (c >= '0' && c <= '9');
}

// Whether the token that starts at 1-based position from of t names a record's field: it
// follows a "." (not the second dot of a range "Low..High"), and the text right before that
// dot is no unit's name: "Socket[j].Dest_Mac" and "cfg.Speed" are fields, "Motor.Speed" is the
// global Speed of unit Motor. before is the text between the delimiter ahead of the dot and
// the dot.
bool IsField(std::string_view t, std::size_t from, std::string_view before,
             const UpperNameSet& unitNames) {
  if (from < 2 || t[from - 2] != '.') return false;
  if (from >= 3 && t[from - 3] == '.') return false;
  const std::string_view word = TrimView(before);
  return word.empty() || !unitNames.contains(word);
}

// The tokens of text that are identifiers, in order; accept(token) decides whether the list
// takes a token (and records it when it does). With unitNames, a record's field is no
// identifier (IsField).
template <class Accept>
void ScanIdentifiers(std::string_view text, const UpperNameSet* unitNames, Accept accept) {
  const std::string_view t = TrimView(text);
  if (t.size() > kMaxIdentifierText) throw RangeError();
  std::size_t from = 1;
  std::string_view previous;  // the text between the last two delimiters
  while (from <= t.size()) {
    std::size_t i = from;
    while (i <= t.size() && !kIdentifierDelimiters.Contains(t[i - 1])) ++i;
    const std::string_view segment = t.substr(from - 1, i - from);
    const std::string_view token = TrimView(segment);
    if (!token.empty() && !IsReservedWord(token) && !IsNumber(token) &&
        !StartsIdentifierBadly(token[0]) &&
        (unitNames == nullptr || !IsField(t, from, previous, *unitNames))) {
      accept(token);
    }
    previous = segment;
    from = i + 1;
  }
}

}  // namespace

std::size_t FindWord(const UnitState& unit, std::size_t lineIndex, std::string_view word,
                     const CharSet& beforeChars, const CharSet& afterChars) {
  // The line is taken trimmed and in upper case; upper-casing moves no character and changes
  // none the comment machine or the character sets look at, so the tests below read the
  // trimmed line and compare letters in upper case.
  const std::string_view line = TrimView(unit.SourceLines.Get(lineIndex));
  const CommentState start = LineStartState(unit, lineIndex);
  const std::string_view w = TrimView(word);
  const std::size_t n = line.size();
  const std::size_t m = w.size();

  // Only the first occurrence counts, even when a later one would pass every test. The
  // result is a 16-bit value; an occurrence that fails a test gives 0 wherever it lies.
  const std::size_t p = PosUpper(w, line);
  if (p == 0) return 0;
  if (CommentStateAt(line, start, p - 1) != 0) return 0;
  if (p > 1 && !beforeChars.Contains(UpperChar(line[p - 2]))) return 0;
  if (p + m - 1 < n && !afterChars.Contains(UpperChar(line[p + m - 1]))) return 0;
  // A "//" or a quote anywhere before the word, inside a comment too, hides it.
  const std::size_t slashes = Pos("//", line);
  if (slashes > 0 && slashes <= p) return 0;
  const std::size_t quote = Pos("'", line);
  if (quote > 0 && quote <= p) return 0;
  return CheckedU16(p);
}

bool IsReservedWord(std::string_view text) { return ReservedWordSet().contains(text); }

void ExtractIdentifiers(std::string_view text, StringList& list) {
  ScanIdentifiers(text, nullptr, [&list](std::string_view token) {
    if (list.IndexOf(token) < 0) list.Add(std::string(token));
  });
}

void ExtractIdentifiers(std::string_view text, StringList& list, ListLookupKeys& known,
                        const UpperNameSet* unitNames) {
  ScanIdentifiers(text, unitNames, [&list, &known](std::string_view token) {
    if (known.contains(token)) return;
    known.emplace(token);
    list.Add(std::string(token));
  });
}

bool ContainsName(std::string_view name, const StringList& list) {
  return IndexOfName(name, list) >= 0;
}

long IndexOfName(std::string_view name, const StringList& list) {
  const std::string_view key = TrimView(name);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    if (EqualsUpper(TrimView(list[i]), key)) return static_cast<long>(i);
  }
  return -1;
}

long IndexOfRoutine(std::string_view name, const TProcedureList& routines) {
  const std::string_view key = TrimView(name);
  for (std::size_t i = 0; i < routines.size(); ++i) {
    if (EqualsUpper(TrimView(routines[i].Name), key)) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace vantrel
