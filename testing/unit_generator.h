#pragma once
// Synthetic unit sources and the listing that goes with them, for the source analysis
// benchmarks. A unit of many routines, each with parameters, a var section (one name of which
// the compiler "eliminated"), nested blocks, comments and literals, calling each other and
// routines of other modules and using globals; and the listing tables a compiler would have
// given for it, among the routines and variables of many other modules.

#include <cstdint>
#include <string>
#include <vector>

#include "model/analysis_model.h"

namespace vantrel::testing {

struct UnitOptions {
  std::uint32_t routines = 2000;        // routines of the unit
  std::uint32_t lines = 50000;          // source lines of the unit, about
  std::uint32_t tableRoutines = 65536;  // RoutineTable entries, the unit's routines included
  std::uint32_t variables = 65536;  // VariableTable rows: the unit's parameters and locals, then
                                    // globals of all modules
  std::uint32_t globals = 65536;    // GlobalNames entries; beyond the table's global rows, the
                                    // further names are globals the table had no room for
  std::uint32_t seed = 1;
  std::string unitName = "Bench";  // the unit's module
  std::string routinePrefix;       // before each routine's name, to keep units apart
};

struct GeneratedUnit {
  std::string unitFile;                  // "C:\Bench\Bench.mpas"
  std::vector<std::string> sourceLines;  // the unit as loaded, before normalisation
  // The listing in the compiler's format: labels and source markers, then the routines and
  // variables sections. Its analysis gives the tables below (except the global names beyond
  // the variable table's, see UnitOptions::globals).
  std::vector<std::string> listingLines;
  TProcedureList routineTable;
  std::vector<VariableItem> variableTable;
  std::vector<std::string> globalNames;
  std::string sharedGlobal;  // a global that about one routine in ten uses
};

GeneratedUnit GenerateUnit(const UnitOptions& options);

// Puts the unit into a model as a reload would, with the tables filled directly: the source
// loaded, its states computed, its routines located, the name indexes built.
void LoadGeneratedUnit(const GeneratedUnit& unit, AnalysisModel& model);

}  // namespace vantrel::testing
