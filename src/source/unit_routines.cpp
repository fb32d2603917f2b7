#include "source/unit_routines.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "source/comment_states.h"
#include "source/word_matching.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/integer_parse.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

const CharSet kNoChars{};
const CharSet kBlank{' '};
const CharSet kBlankOrSemicolon{' ', ';'};

// The unit's lines are rewritten in place before any heading test reads them.
void NormaliseLine(UnitState& unit, std::size_t i) {
  unit.SourceLines.Put(i, Trim(unit.SourceLines[i]));
  unit.SourceLines.Put(i, RemoveSpaceBeforeSemicolon(unit, i));
  unit.SourceLines.Put(i, StripComments(unit.SourceLines[i]));
  unit.SourceLines.Put(i, BlankStringLiterals(unit.SourceLines[i]));
}

// Text before the first occurrence of c; the position is a 16-bit value.
void CutAtFirst(std::string& text, std::string_view what) {
  const std::size_t at = CheckedU16(Pos(what, text));
  if (at > 0) text.resize(at - 1);
}

// "procedure Foo(a: byte);" -> "Foo"; "function Foo: byte;" -> "Foo".
std::string HeadingName(std::string_view line, bool isProcedure) {
  const std::size_t skip = isProcedure ? 10 : 9;  // the word and the blank after it
  std::string name(line.substr(std::min(skip, line.size())));
  CutAtFirst(name, "(");
  CutAtFirst(name, ":");
  name = Trim(name);
  if (!name.empty() && name.back() == ';') name.pop_back();
  return name;
}

bool ContainsUpper(std::string_view text, std::string_view upperWord) {
  if (upperWord.size() > text.size()) return false;
  for (std::size_t at = 0; at + upperWord.size() <= text.size(); ++at) {
    if (EqualsUpper(text.substr(at, upperWord.size()), upperWord)) return true;
  }
  return false;
}

// The start of "main" as the listing gives it:
//   _main:
//   ;Project.mpas,12 :: begin
// The number between the first "," and the "::" of the first line after the label that holds
// "BEGIN" (or of the listing's last line) is taken as it stands.
bool StartOfMainFromListing(const StringList& listing, std::uint32_t& start) {
  const std::size_t count = listing.Count();
  for (std::size_t j = 0; j + 1 < count; ++j) {
    std::string_view label = listing[j];
    if (label.size() != 6 || !EqualsUpper(label, "_MAIN:")) continue;
    std::size_t b = j + 1;
    while (b < count - 1 && !ContainsUpper(listing[b], "BEGIN")) ++b;
    std::string_view marker = listing[b];
    const std::size_t comma = CheckedU16(Pos(",", marker));
    if (comma == 0) continue;
    std::string number(marker.substr(comma));
    CutAtFirst(number, "::");
    const std::int64_t value = StrToInt64(Trim(number));
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) throw RangeError();
    start = static_cast<std::uint32_t>(value);
    return true;
  }
  return false;
}

// Many units open with a comment block (author, licence, purpose); the kind of file is told
// by the first line that holds code, so such a unit still enters its implementation part. A
// line's code is what lies outside comments from the state the line starts in, so a line
// such as "{ c } unit X;" or the "*) unit X;" that closes a block comment counts too. A file
// without any code sets neither flag.
void SetKindOfFile(UnitState& unit) {
  unit.IsProgramFile = false;
  unit.IsUnitFile = false;
  for (std::size_t i = 0; i < unit.SourceLines.Count(); ++i) {
    const std::string code = StripComments(unit.SourceLines[i], LineStartState(unit, i));
    if (code.empty()) continue;
    const std::string upper = UpperCase(code);
    unit.IsProgramFile = StartsWith(upper, "PROGRAM");
    unit.IsUnitFile = StartsWith(upper, "UNIT");
    return;
  }
}

}  // namespace

std::string UnitBaseNameOf(std::string_view path) {
  return std::string(WithoutExtensionOf(FileNameOf(path)));
}

void LocateUnitRoutines(const ListingTables& listing, const StringList& listingLines,
                        UnitState& unit) {
  const std::string unitBaseName = UnitBaseNameOf(unit.UnitFile);

  unit.UnitRoutines.Clear();
  for (const ProcedureItem& routine : listing.RoutineTable) {
    if (EqualsUpper(routine.Module, unitBaseName)) unit.UnitRoutines.Add(routine.Name);
  }
  unit.UnitRoutineStarts.assign(unit.UnitRoutines.Count(), 0);

  SetKindOfFile(unit);

  // IndexOfName's answer (the first entry equal when trimmed, ignoring case) for every
  // heading, without scanning the routines once per heading.
  NameViewMap<std::size_t, UpperFold> firstIndexOf;
  for (std::size_t k = 0; k < unit.UnitRoutines.Count(); ++k) {
    firstIndexOf.emplace(TrimView(unit.UnitRoutines[k]), k);
  }

  bool inImplementation = false;
  for (std::size_t i = 0; i < unit.SourceLines.Count(); ++i) {
    if (IsCommentLine(unit, i)) continue;
    NormaliseLine(unit, i);
    if (unit.IsProgramFile) inImplementation = true;
    if (unit.IsUnitFile && !inImplementation &&
        FindWord(unit, i, "Implementation", kNoChars, kBlank) > 0) {
      inImplementation = true;
    }
    if (!inImplementation) continue;
    const std::size_t pP = FindWord(unit, i, "Procedure", kNoChars, kBlank);
    const std::size_t pF = FindWord(unit, i, "Function", kNoChars, kBlank);
    const std::size_t pW = FindWord(unit, i, "forward", kBlankOrSemicolon, kBlankOrSemicolon);
    const std::size_t pE = FindWord(unit, i, "external", kBlankOrSemicolon, kBlankOrSemicolon);
    if ((pP == 0 && pF == 0) || pW > 0 || pE > 0) continue;
    const std::string name = HeadingName(unit.SourceLines[i], pP > 0);
    const auto found = firstIndexOf.find(TrimView(name));
    // A later heading of the same name wins.
    if (found != firstIndexOf.end())
      unit.UnitRoutineStarts[found->second] = CheckedNarrow<std::uint32_t>(i);
  }

  unit.MainStartFromListing = false;
  const long mainIndex = IndexOfName("main", unit.UnitRoutines);
  if (mainIndex >= 0) {
    std::uint32_t start = 0;
    if (StartOfMainFromListing(listingLines, start)) {
      unit.UnitRoutineStarts[static_cast<std::size_t>(mainIndex)] = start;
      unit.MainStartFromListing = true;
    }
  }

  SortUnitRoutines(unit);
}

void SortUnitRoutines(UnitState& unit) {
  StringList& names = unit.UnitRoutines;
  std::vector<std::uint32_t>& starts = unit.UnitRoutineStarts;
  if (names.Count() < 2) return;
  if (starts.size() != names.Count()) throw RangeError();
  QuickSort(
      0, static_cast<std::int64_t>(names.Count()) - 1,
      [&names](std::int64_t a, std::int64_t b) {
        if (a == b) return 0;
        std::string_view left = names[static_cast<std::size_t>(a)];
        std::string_view right = names[static_cast<std::size_t>(b)];
        // "main" exactly, case and all, goes first.
        if (left == "main") return -1;
        if (right == "main") return 1;
        return CompareUpper(left, right);
      },
      [&names, &starts](std::int64_t a, std::int64_t b) {
        if (a == b) return;
        names.Exchange(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        std::swap(starts[static_cast<std::size_t>(a)], starts[static_cast<std::size_t>(b)]);
      });
}

bool DeclaresInterruptVector(const UnitState& unit, std::size_t k) {
  if (k >= unit.UnitRoutineStarts.size()) return false;
  const std::size_t start = unit.UnitRoutineStarts[k];
  if (start == 0) return false;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  // The heading's line and the next as one text, each without its "//" comment.
  std::string text;
  for (std::size_t line = start; line < start + 2 && line < unit.SourceLines.Count(); ++line) {
    std::string_view part = unit.SourceLines[line];
    if (const std::size_t comment = part.find("//"); comment != std::string_view::npos) {
      part = part.substr(0, comment);
    }
    text.append(part).push_back(' ');
  }
  for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
    std::size_t word = at + 1;
    while (word < text.size() && isBlank(text[word])) ++word;
    if (word + 2 > text.size()) continue;
    const bool iv = (text[word] == 'i' || text[word] == 'I') &&
                    (text[word + 1] == 'v' || text[word + 1] == 'V');
    if (iv && (word + 2 == text.size() || isBlank(text[word + 2]) || text[word + 2] == ';')) {
      return true;
    }
  }
  return false;
}

std::optional<std::uint64_t> HeadingLineInFile(const UnitState& unit, std::size_t k) {
  if (k >= unit.UnitRoutines.Count() || k >= unit.UnitRoutineStarts.size()) return std::nullopt;
  const std::uint32_t start = unit.UnitRoutineStarts[k];
  if (start == 0) return std::nullopt;
  if (unit.MainStartFromListing && EqualsUpper(TrimView(unit.UnitRoutines[k]), "main")) {
    return start;
  }
  return std::uint64_t{start} + 1 + unit.LeadingBlankLines;
}

}  // namespace vantrel
