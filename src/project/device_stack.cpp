/*
 * Reads rules that map device-name patterns to return-stack levels, finds the rule for a device
 * and holds a program's worst call depth against it. Entries pass through ParseDeviceStackTable
 * into a table, LookUpDeviceStack picks a rule from it, and JudgeStack compares the result with
 * the WorstCase of the call graph. Bad entries become warnings and do not stop the parsing.
 */
#include "project/device_stack.h"

#include <charconv>

#include "support/folders.h"
#include "support/simple_ini_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

std::string DefaultDeviceStackFilePath() { return ApplicationFolder(true) + kDeviceStackFileName; }

namespace {

// Built piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "\"" + std::string.
std::string QuotedEntry(std::string_view entry) {
  std::string quoted(1, '"');
  quoted.append(entry);
  quoted += '"';
  return quoted;
}

}  // namespace

DeviceStackTable ParseDeviceStackTable(const StringList& entries) {
  DeviceStackTable table;
  for (const std::string_view entry : entries) {
    const std::size_t equals = entry.find('=');
    // An entry without '=' gets an empty pattern and an empty value, so the levels check below
    // rejects it first.
    const std::string_view pattern =
        TrimView(std::string_view(entry).substr(0, equals == std::string_view::npos ? 0 : equals));
    const std::string_view value = equals == std::string_view::npos
                                       ? std::string_view()
                                       : std::string_view(entry).substr(equals + 1);
    const std::string_view levels = TrimView(value);
    DeviceStackRule rule;
    rule.Pattern = std::string(pattern);
    if (EqualsUpper(levels, kSoftwareStackValue)) {
      rule.Kind = StackKind::Software;
    } else {
      unsigned number = 0;
      const auto [end, error] =
          std::from_chars(levels.data(), levels.data() + levels.size(), number);
      // from_chars stops at the first character that is no digit, so the end check refuses "8x"; a
      // number too large for unsigned comes back as an error.
      if (levels.empty() || error != std::errc() || end != levels.data() + levels.size() ||
          number < 1 || number > 255) {
        std::string warning = QuotedEntry(entry);
        warning += ": the levels must be a number from 1 to 255 or \"";
        warning += kSoftwareStackValue;
        warning += "\"; entry skipped";
        table.Warnings.push_back(std::move(warning));
        continue;
      }
      rule.Levels = number;
    }
    if (rule.Pattern.empty()) {
      table.Warnings.push_back(QuotedEntry(entry) + ": no device pattern; entry skipped");
      continue;
    }
    table.Rules.push_back(std::move(rule));
  }
  return table;
}

DeviceStackTable ReadDeviceStackTable(const std::string& file) {
  StringList entries;
  if (!file.empty()) TSimpleIniFile(file).ReadSectionValues(kDeviceStackSection, entries);
  return ParseDeviceStackTable(entries);
}

bool MatchesDevicePattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to return to: the last '*' seen. Each character of the name
  // is tried against each part of the pattern at most once per '*', so the cost stays within
  // the product of the two lengths, and both are short.
  std::size_t p = 0;
  std::size_t n = 0;
  // star is the place of the last '*' in the pattern, and resume is where in the name the text
  // after that '*' is currently tried.
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && UpperChar(pattern[p]) == UpperChar(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the '*' take one more character and tries again. With "A*12" and "A112", the '2'
      // fails at the second '1', so matching restarts there and succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern text left over means the name ended too early: "A12" does not match "A1", while "A1*"
  // does.
  return p == pattern.size();
}

DeviceStack LookUpDeviceStack(const DeviceStackTable& table, std::string_view deviceName) {
  DeviceStack stack;
  // Without this check a pattern of "*" would match the empty name.
  if (deviceName.empty()) return stack;
  for (const DeviceStackRule& rule : table.Rules) {
    if (!MatchesDevicePattern(rule.Pattern, deviceName)) continue;
    stack.Kind = rule.Kind;
    stack.Levels = rule.Levels;
    stack.Pattern = rule.Pattern;
    // Later rules are not looked at, so a narrow pattern must stand before a wider one.
    break;
  }
  return stack;
}

StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack) {
  StackVerdict verdict;
  verdict.LevelsUsed = worst.Levels;
  if (stack.Kind != StackKind::Hardware) return verdict;
  verdict.LevelsAvailable = stack.Levels;
  if (!worst.Levels) {
    verdict.Exceeds = true;
  } else {
    verdict.Exceeds = *worst.Levels > stack.Levels;
    // The levels are unsigned, so the subtraction must wait for the comparison: 10 against 8 gives
    // 2, while 8 against 8 fits.
    if (*verdict.Exceeds) verdict.ExceedsBy = *worst.Levels - stack.Levels;
  }
  return verdict;
}

}  // namespace vantrel
