/*
 * Lets a test compare a whole analysis result with one string. ModelOf fills in the listing lines
 * alone, so a test that needs hidden names sets them afterwards. The dumps write rows in stored
 * order and leave empty cells blank, which makes a missing sort or an unresolved module visible.
 * Expected strings and the golden file depend on this exact layout.
 */
#pragma once
// Helpers shared by the listing tests: models from lines, readable dumps of the tables.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "support/string_list.h"

namespace vantrel::testing_listing {

inline AnalysisModel ModelOf(std::vector<std::string> lines) {
  AnalysisModel model;
  model.ListingLines = StringList(std::move(lines));
  return model;
}

inline std::string DumpRoutines(const AnalysisModel& model) {
  std::ostringstream out;
  for (const ProcedureItem& routine : model.Listing.RoutineTable) {
    out << routine.Name << " | " << routine.Module << "\n";
  }
  return out.str();
}

inline std::string DumpModules(const AnalysisModel& model) {
  std::ostringstream out;
  for (const ModuleItem& module : model.Listing.ModuleList) out << module.Name << "\n";
  return out.str();
}

inline std::string DumpVariables(const AnalysisModel& model) {
  std::ostringstream out;
  for (const VariableItem& variable : model.Listing.VariableTable) {
    // A 32-bit address takes "0x", eight digits and the terminator, 11 of the 16 bytes.
    char address[16];
    std::snprintf(address, sizeof address, "0x%08X", variable.Address);
    out << variable.Name << " | " << variable.Size << " | " << address << " | " << variable.Module
        << " | " << variable.Routine << "\n";
  }
  return out.str();
}

inline std::string DumpGlobals(const AnalysisModel& model) {
  std::ostringstream out;
  for (std::string_view name : model.Listing.GlobalNames) out << name << "\n";
  return out.str();
}

// Every table of the listing analysis, one row a line.
inline std::string DumpTables(const AnalysisModel& model) {
  return "[RoutineTable]\n" + DumpRoutines(model) + "[ModuleList]\n" + DumpModules(model) +
         "[VariableTable]\n" + DumpVariables(model) + "[GlobalNames]\n" + DumpGlobals(model);
}

// VANTREL_FIXTURES_DIR has to be defined by the build as a string literal.
inline std::string FixturePath(const std::string& name) {
  return std::string(VANTREL_FIXTURES_DIR) + "/listing/" + name;
}

}  // namespace vantrel::testing_listing
