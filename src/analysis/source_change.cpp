#include "analysis/source_change.h"

#include <algorithm>

#include "support/folders.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// ";Motor.mpas,27 :: text" (after any indentation): the file as written, the line and the text
// after "::", trimmed; false for any other line.
bool ReadMark(std::string_view line, std::string_view& file, std::uint32_t& number,
              std::string_view& text) {
  const std::string_view trimmed = TrimLeftView(line);
  if (trimmed.empty() || trimmed.front() != ';') return false;
  const std::string_view body = trimmed.substr(1);
  const std::size_t comma = body.find(',');
  if (comma == std::string_view::npos) return false;
  file = TrimView(body.substr(0, comma));
  if (file.empty()) return false;
  std::string_view rest = body.substr(comma + 1);
  std::size_t digits = 0;
  while (digits < rest.size() && IsDigitChar(rest[digits])) ++digits;
  // Nine digits at most: a line number past that is no marker of a real file.
  if (digits == 0 || digits > 9) return false;
  number = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    number = number * 10 + static_cast<std::uint32_t>(rest[i] - '0');
  }
  rest = TrimLeftView(rest.substr(digits));
  if (!StartsWith(rest, "::")) return false;
  text = TrimView(rest.substr(2));
  return number != 0;
}

}  // namespace

CompiledSourceLines::CompiledSourceLines(const StringList& listingLines,
                                         std::string_view onlyUnit) {
  const std::string only = onlyUnit.empty() ? std::string() : UpperCase(FileNameOf(onlyUnit));
  std::vector<Mark>* onlyMarks = only.empty() ? nullptr : &units_[only];
  std::string key;
  for (std::string_view line : listingLines) {
    std::string_view file;
    std::uint32_t number = 0;
    std::string_view text;
    if (!ReadMark(line, file, number, text)) continue;
    // The unit is the file's base name, whatever folder the marker writes before it.
    const std::string_view name = FileNameOf(file);
    if (onlyMarks != nullptr) {
      if (name.size() == only.size() && EqualsUpper(name, only)) onlyMarks->push_back({number, text});
      continue;
    }
    UpperInto(name, key);
    units_[key].push_back(Mark{number, text});
  }
}

std::optional<SourceChange> CompiledSourceLines::ChangeOf(std::string_view unitFile,
                                                          const UnitSource& source) const {
  if (source.Error) return std::nullopt;
  const auto found = units_.find(UpperCase(FileNameOf(unitFile)));
  if (found == units_.end()) return std::nullopt;
  // A line may be marked more than once (a loop's head, an inlined call): it counts once.
  std::vector<Mark> marks = found->second;
  std::sort(marks.begin(), marks.end(),
            [](const Mark& a, const Mark& b) { return a.Line < b.Line; });
  SourceChange change;
  std::uint32_t last = 0;
  for (const Mark& mark : marks) {
    if (mark.Line == last) continue;
    last = mark.Line;
    ++change.Compared;
    // Lines[i] is line i + 1 + LeadingBlankLines of the file; the blank lines taken off the top
    // and the bottom read as empty.
    std::string_view now;
    const std::uint64_t index = std::uint64_t{mark.Line} - 1;
    if (index >= source.LeadingBlankLines &&
        index - source.LeadingBlankLines < source.Lines.Count()) {
      now = TrimView(source.Lines[static_cast<std::size_t>(index - source.LeadingBlankLines)]);
    }
    if (now == mark.Text) continue;
    if (change.Lines++ == 0) change.FirstLine = mark.Line;
  }
  if (change.Lines == 0) return std::nullopt;
  return change;
}

std::string SourceChangeText(std::string_view unitFile, const SourceChange& change) {
  return std::string(FileNameOf(unitFile)) + " has changed since the build: " +
         std::to_string(change.Lines) + " of its " + std::to_string(change.Compared) +
         " compiled lines differ, the first at line " + std::to_string(change.FirstLine) +
         "; the figures are those of the last build";
}

}  // namespace vantrel
