#pragma once
// Small helpers for the source analysis tests: models made from lines, fixture files, and
// whole outputs compared with a golden file through a readable line diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/work_model.h"
#include "source/comment_states.h"
#include "source/unit_routines.h"
#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel::testing {

inline std::string SourceFixture(const std::string& name) {
  return std::string(VANTREL_FIXTURES_DIR) + "/source/" + name;
}

// A model holding the lines with their comment states, as the reload leaves it before the
// unit routines are located.
inline WorkModel ModelWithLines(std::vector<std::string> lines) {
  WorkModel model;
  model.Unit.SourceLines = StringList(std::move(lines));
  ComputeLineStates(model.Unit);
  return model;
}

// What the reload does with a unit source once the listing tables exist.
inline void PrepareUnit(WorkModel& model) {
  TrimLines(model.Unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
  ComputeLineStates(model.Unit);
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
}

inline StringList ListOf(std::initializer_list<const char*> entries) {
  StringList list;
  for (const char* entry : entries) list.Add(entry);
  return list;
}

// The six per-routine lists of the model, for comparing whole analyses.
struct SixLists {
  std::vector<std::string> parameters;
  std::vector<std::string> locals;
  std::vector<std::string> eliminated;
  std::vector<std::string> used;
  std::vector<std::string> globals;
  std::vector<std::string> called;
  friend bool operator==(const SixLists&, const SixLists&) = default;
};

inline SixLists ListsOf(const WorkModel& model) {
  return {model.Results.Parameters.Lines(),       model.Results.LocalVariables.Lines(),
          model.Results.EliminatedLocals.Lines(), model.Results.UsedIdentifiers.Lines(),
          model.Results.UsedGlobals.Lines(),      model.Results.CalledRoutines.Lines()};
}

inline std::string Joined(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& entry : list) text += (text.empty() ? "" : ", ") + entry;
  return "{" + text + "}";
}

inline std::ostream& operator<<(std::ostream& out, const SixLists& lists) {
  return out << "parameters " << Joined(lists.parameters) << ", locals " << Joined(lists.locals)
             << ", eliminated " << Joined(lists.eliminated) << ", used " << Joined(lists.used)
             << ", globals " << Joined(lists.globals) << ", called " << Joined(lists.called);
}

// A line diff that shows where two outputs part: the common lines around the first mismatch
// and every differing line marked "-" (expected) or "+" (actual).
inline std::string LineDiff(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
  std::ostringstream out;
  const std::size_t n = std::max(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool hasExpected = i < expected.size();
    const bool hasActual = i < actual.size();
    if (hasExpected && hasActual && expected[i] == actual[i]) continue;
    out << "line " << (i + 1) << ":\n";
    if (hasExpected) out << "  - " << expected[i] << "\n";
    if (hasActual) out << "  + " << actual[i] << "\n";
  }
  return out.str();
}

// Compares actual with the golden file. With VANTREL_UPDATE_GOLDEN set the file is rewritten
// instead, for a deliberate change of output.
// Golden files may carry comment lines ("# ..."): they say why a surprising line is right.
// They are not compared, and an update keeps each comment in front of the line it explains.
inline bool IsGoldenComment(const std::string& line) { return line.rfind("# ", 0) == 0; }

inline void ExpectMatchesGolden(const std::vector<std::string>& actual, const std::string& path) {
  StringList file;
  if (std::getenv("VANTREL_UPDATE_GOLDEN") != nullptr) {
    std::map<std::string, std::vector<std::string>> commentsBefore;
    std::vector<std::string> pending;
    if (std::filesystem::exists(path)) file.LoadFromFile(path);
    for (const std::string& line : file.Lines()) {
      if (IsGoldenComment(line)) {
        pending.push_back(line);
      } else if (!pending.empty()) {
        commentsBefore[line] = std::move(pending);
        pending.clear();
      }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : actual) {
      for (const std::string& comment : commentsBefore[line]) out << comment << "\n";
      out << line << "\n";
    }
    return;
  }
  file.LoadFromFile(path);
  std::vector<std::string> expected;
  for (const std::string& line : file.Lines()) {
    if (!IsGoldenComment(line)) expected.push_back(line);
  }
  EXPECT_TRUE(expected == actual) << "differs from " << path << ":\n" << LineDiff(expected, actual);
}

}  // namespace vantrel::testing
