#pragma once
// A synthetic project of many units sharing one listing, for the project analysis benchmarks:
// each unit is a generated unit (see testing/unit_generator.h) with its own module and routine
// names; the listing's tables hold the routines, parameters and locals of all of them and one set
// of globals they all use.

#include <cstdint>
#include <string>
#include <vector>

#include "model/listing_tables.h"
#include "reading/project_units.h"
#include "support/string_list.h"

namespace vantrel::testing {

struct ProjectOptions {
  std::uint32_t units = 64;
  std::uint32_t routinesPerUnit = 1024;  // 64 x 1,024 = the 65,536 routines the table takes
  std::uint32_t linesPerUnit = 25600;    // about 25 lines a routine
  std::uint32_t globals = 8192;
  std::uint32_t seed = 1;
};

struct GeneratedProjectUnit {
  std::string name;                      // "U00" ...: module and file base name
  std::vector<std::string> sourceLines;  // the unit as written
};

struct GeneratedProject {
  std::vector<GeneratedProjectUnit> units;
  ListingTables listing;  // name indexes built
  StringList listingLines;
  std::string sharedGlobal;  // a global about one routine in ten of every unit uses
};

GeneratedProject GenerateProject(const ProjectOptions& options);

// Writes each unit as <folder>/<name>.mpas (CR LF line ends) and returns them as the project
// analysis takes them: found through [FILES], to be analysed.
std::vector<ProjectUnit> WriteProjectUnits(const GeneratedProject& project,
                                           const std::string& folder);

}  // namespace vantrel::testing
