#pragma once
// Projects on disk for the end-to-end tests: a copy in a fresh temporary folder, so a test may
// delete, rename or rewrite files.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

class TempProject : public TempFolder {
 public:
  explicit TempProject(const fs::path& source) : TempFolder("vantrel_project") { CopyFrom(source); }
};

inline fs::path ExampleDir() { return fs::path(VANTREL_EXAMPLES_DIR) / "Blinker"; }
inline fs::path FixtureDir(const std::string& name) {
  return fs::path(VANTREL_FIXTURES_DIR) / "project" / name;
}

}  // namespace vantrel::testing
