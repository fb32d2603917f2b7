/*
 * Generates the units one after another and merges their tables and code lines into a single
 * listing, then can write the sources to disk. GenerateProject moves rows and lines out of each
 * generated unit, so the project owns them, and builds the name indexes once at the end.
 * WriteProjectUnits reads only the unit names and source lines, so it must run before those lines
 * are released.
 */
#include "testing/project_generator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "source/routine_analysis.h"
#include "testing/unit_generator.h"

namespace vantrel::testing {

GeneratedProject GenerateProject(const ProjectOptions& options) {
  GeneratedProject project;
  std::vector<std::string> listingLines;
  // The variable table takes 65,536 rows: each unit gets its share for its routines' own.
  const std::uint32_t rowsPerUnit = options.units == 0 ? 0 : 65536 / options.units;
  for (std::uint32_t u = 0; u < options.units; ++u) {
    char name[16];
    // Two digits are a minimum: unit 7 is "U07", unit 100 is "U100".
    std::snprintf(name, sizeof name, "U%02u", u);
    UnitOptions unitOptions;
    unitOptions.unitName = name;
    unitOptions.routinePrefix = std::string(name) + "_";
    unitOptions.routines = options.routinesPerUnit;
    unitOptions.lines = options.linesPerUnit;
    unitOptions.tableRoutines = options.routinesPerUnit;
    // With the default 64 units this is 1,024 rows each; a remainder of the division goes unused.
    unitOptions.variables = rowsPerUnit;
    unitOptions.globals = options.globals;
    // Seed 1 gives unit 3 the seed 1003, so up to 1,000 units differ within a project and from
    // those of the next seed.
    unitOptions.seed = options.seed * 1000 + u;
    GeneratedUnit unit = GenerateUnit(unitOptions);
    for (ProcedureItem& routine : unit.routineTable) {
      project.listing.RoutineTable.push_back(std::move(routine));
    }
    for (VariableItem& variable : unit.variableTable) {
      // The globals follow once, below.
      if (!variable.Routine.empty()) project.listing.VariableTable.push_back(std::move(variable));
    }
    if (u == 0) {
      project.listing.GlobalNames = StringList(unit.globalNames);
      project.sharedGlobal = unit.sharedGlobal;
    }
    // The code part: labels and markers, which the unit analysis reads for main's start.
    for (std::string& line : unit.listingLines) {
      // The section rows already arrived through the tables, so only the lines before the header
      // are taken.
      if (line == "//** Routines locations **") break;
      listingLines.push_back(std::move(line));
    }
    project.units.push_back({name, std::move(unit.sourceLines)});
  }
  project.listingLines = StringList(std::move(listingLines));
  // Runs after the last row and the global names are in, so the indexes cover the complete tables.
  BuildNameIndexes(project.listing);
  return project;
}

std::vector<ProjectUnit> WriteProjectUnits(const GeneratedProject& project,
                                           const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::vector<ProjectUnit> units;
  for (const GeneratedProjectUnit& unit : project.units) {
    const std::string path = (std::filesystem::path(folder) / (unit.name + ".mpas")).string();
    // Binary mode keeps the CR LF written below from becoming CR CR LF on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : unit.sourceLines) out << line << "\r\n";
    ProjectUnit entry;
    entry.File = unit.name + ".mpas";
    entry.Path = path;
    entry.ToAnalyse = true;
    units.push_back(std::move(entry));
  }
  return units;
}

}  // namespace vantrel::testing
