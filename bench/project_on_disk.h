#pragma once
// The largest generated project, written once per benchmark process to a scratch folder that
// is removed at exit.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "project_generator.h"

namespace vantrel::bench {

struct ProjectOnDisk {
  GeneratedProject project;
  std::vector<ProjectUnit> units;
  std::filesystem::path folder;

  ProjectOnDisk()
      : project(GenerateProject(ProjectOptions{})),
        folder(std::filesystem::temp_directory_path() /
               ("vantrel_bench_project_" + std::to_string(::getpid()))) {
    units = WriteProjectUnits(project, folder.string());
    // The sources are on disk now; the analysis reads them from there.
    for (GeneratedProjectUnit& unit : project.units) unit.sourceLines = {};
  }
  ~ProjectOnDisk() { std::filesystem::remove_all(folder); }
  ProjectOnDisk(const ProjectOnDisk&) = delete;
  ProjectOnDisk& operator=(const ProjectOnDisk&) = delete;
};

inline const ProjectOnDisk& LargestProject() {
  static const ProjectOnDisk project;
  return project;
}

}  // namespace vantrel::bench
