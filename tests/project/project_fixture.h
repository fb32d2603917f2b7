#pragma once
// Projects on disk for the end-to-end tests: a copy in a fresh temporary folder, so a test may
// delete, rename or rewrite files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/host.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

class TempProject {
 public:
  explicit TempProject(const fs::path& source) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            (std::string("vantrel_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const auto& entry : fs::directory_iterator(source)) {
      fs::copy(entry.path(), root_ / entry.path().filename());
    }
  }
  ~TempProject() { fs::remove_all(root_); }
  TempProject(const TempProject&) = delete;
  TempProject& operator=(const TempProject&) = delete;

  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  void Remove(const std::string& name) const { fs::remove(root_ / name); }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

// Records what the reload asks of its window, in order. Event pumps are not recorded.
class RecordingHost : public ReloadHost {
 public:
  void ShowWaitCursor() override { calls.push_back("wait cursor"); }
  void RestoreCursor() override { calls.push_back("normal cursor"); }
  void SetReloadEnabled(bool enabled) override {
    calls.push_back(enabled ? "reload on" : "reload off");
  }
  void ClearLists() override { calls.push_back("clear lists"); }
  void FillUnitRoutines(const StringList& names) override {
    calls.push_back("fill " + std::to_string(names.Count()));
  }
  void ShowMessage(const std::string& text) override {
    calls.push_back("message: " + text);
    messages.push_back(text);
  }
  void UpdateControls() override { calls.push_back("update controls"); }
  void Pause(int milliseconds) override {
    calls.push_back("pause " + std::to_string(milliseconds));
    if (onPause) onPause(milliseconds);
  }
  void ProcessEvents() override { ++pumps; }

  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::function<void(int)> onPause;
  long pumps = 0;
};

inline fs::path ExampleDir() { return fs::path(VANTREL_EXAMPLES_DIR) / "Blinker"; }
inline fs::path FixtureDir(const std::string& name) {
  return fs::path(VANTREL_FIXTURES_DIR) / "project" / name;
}

}  // namespace vantrel::testing
