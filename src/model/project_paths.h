#pragma once
// The four paths of an analysis.

#include <string>

namespace vantrel {

struct ProjectPaths {
  std::string ProjectFile;
  std::string UnitFile;
  std::string ListingFile;      // the project's path with ".lst" as extension
  std::string CallerTableFile;  // the project's path followed by "_callertable.txt"
  friend bool operator==(const ProjectPaths&, const ProjectPaths&) = default;
};

}  // namespace vantrel
