#pragma once
// Whether a unit's file on disk is the one the build compiled. The listing's marker lines carry
// the source text the compiler read (";Motor.mpas,27 :: Speed := 0;"), so each compiled line can
// be held against the same line of the file now: a unit edited since the build shows as lines
// that differ, and every heading and line number taken from it may be off. The figures still
// come from the listing, so they describe the last build.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/unit_state.h"
#include "support/string_list.h"

namespace vantrel {

struct SourceChange {
  std::uint32_t Lines = 0;      // compiled lines whose text is not the file's line now
  std::uint32_t Compared = 0;   // compiled lines of the unit in the listing
  std::uint32_t FirstLine = 0;  // the first of those that differ, 1-based in the file on disk
  friend bool operator==(const SourceChange&, const SourceChange&) = default;
};

// The source lines the listing says were compiled, by unit. One pass over the listing's lines.
class CompiledSourceLines {
 public:
  CompiledSourceLines() = default;
  // onlyUnit: the path of the one unit that will be asked about; the marks of the others are
  // not kept (a listing of a large project marks a million lines).
  explicit CompiledSourceLines(const StringList& listingLines, std::string_view onlyUnit = {});

  // How the unit's file (read as a build reads it) differs from what was compiled; none when
  // every compiled line of the unit is the file's line, or the listing has none of the unit.
  // unitFile: its path; its base name, ignoring the letter case, picks its marker lines.
  std::optional<SourceChange> ChangeOf(std::string_view unitFile, const UnitSource& source) const;

 private:
  struct Mark {
    std::uint32_t Line = 0;
    std::string_view Text;  // views the listing's line, trimmed
  };
  // Upper-case file name of the unit ("MOTOR.MPAS") -> its marks in listing order.
  std::unordered_map<std::string, std::vector<Mark>> units_;
};

// "Motor.mpas has changed since the build: 3 of its 40 compiled lines differ, the first at
// line 27; its figures are those of the last build".
std::string SourceChangeText(std::string_view unitFile, const SourceChange& change);

}  // namespace vantrel
