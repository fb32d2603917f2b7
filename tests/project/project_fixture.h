#pragma once
// Projects on disk for the end-to-end tests: a copy in a fresh temporary folder, so a test may
// delete, rename or rewrite files.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "project/host.h"
#include "testing/temp_folder.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

class TempProject : public TempFolder {
 public:
  explicit TempProject(const fs::path& source) : TempFolder("vantrel_project") { CopyFrom(source); }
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
