#pragma once
// The largest generated project, written once per benchmark process to a folder of its own that
// is removed at exit.

#include <string>
#include <vector>

#include "testing/project_generator.h"
#include "testing/temp_folder.h"

namespace vantrel::testing {

struct ProjectOnDisk {
  GeneratedProject project;
  std::vector<ProjectUnit> units;
  TempFolder folder{"vantrel_bench_project"};

  ProjectOnDisk() : project(GenerateProject(ProjectOptions{})) {
    units = WriteProjectUnits(project, folder.Root().string());
    // The sources are on disk now; the analysis reads them from there.
    for (GeneratedProjectUnit& unit : project.units) unit.sourceLines = {};
  }
};

inline const ProjectOnDisk& LargestProject() {
  static const ProjectOnDisk project;
  return project;
}

}  // namespace vantrel::testing
