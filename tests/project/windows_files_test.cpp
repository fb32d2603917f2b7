// Windows: how the reload meets files that another program holds, folders and reserved device
// names. A file is opened for reading while others may read it but not write it, so a writer's
// open handle makes the open fail; the unit source is tried once more after the 200 ms pause.
// (The POSIX build reads FIFOs, devices and links instead: tests/hardening.)

#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "project_fixture.h"
#include "reading/command_line.h"
#include "reading/read_build.h"
#include "support/errors.h"
#include "support/text_file.h"
#include "support/wide_text.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::ExampleDir;
using testing::TempProject;
using Lines = std::vector<std::string>;

// Another program's handle on a file: opened for writing, sharing reads and writes as an editor
// or the compiler does while it writes.
class Writer {
 public:
  explicit Writer(const std::string& path)
      : handle_(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << "cannot open " << path << " for writing";
  }
  ~Writer() { Close(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

std::string CannotOpen(const std::string& path, DWORD error) {
  return "Cannot open file \"" + AbsolutePath(path) + "\". " + SystemErrorText(error);
}

TEST(WindowsReads, AFileHeldOpenForWritingCannotBeOpened) {
  TempProject project(ExampleDir());
  const std::string unit = project.Path("Motor.mpas");
  Writer writer(unit);
  try {
    ReadFileBytes(unit);
    ADD_FAILURE() << "a file held open for writing was read";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()), CannotOpen(unit, ERROR_SHARING_VIOLATION));
  }
  writer.Close();
  EXPECT_FALSE(ReadFileBytes(unit).empty());
}

TEST(WindowsReads, OtherReadersDoNotStandInTheWay) {
  TempProject project(ExampleDir());
  const std::string unit = project.Path("Motor.mpas");
  HANDLE reader = CreateFileW(WideFromUtf8(unit).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFileBytes(unit).empty());
  CloseHandle(reader);
}

TEST(WindowsReads, ErrorsNameTheFullPathAndTheSystemsReason) {
  TempProject project(ExampleDir());
  const fs::path previous = fs::current_path();
  fs::current_path(project.Root());
  const struct {
    std::string path;
    DWORD error;
  } cases[] = {
      {"Missing.mpas", ERROR_FILE_NOT_FOUND},
      {"No folder\\Motor.mpas", ERROR_PATH_NOT_FOUND},
      {"No folder/Motor.mpas", ERROR_PATH_NOT_FOUND},
      // A folder cannot be opened as a file.
      {".", ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    try {
      ReadFileBytes(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(std::string(e.what()), CannotOpen(c.path, c.error));
    }
  }
  // The full path, with the system's separators.
  const std::u8string full = (fs::current_path() / "No folder" / "Motor.mpas").u8string();
  EXPECT_EQ(AbsolutePath("No folder/Motor.mpas"), std::string(full.begin(), full.end()));
  fs::current_path(previous);
}

// Reserved names reach a device wherever they stand; a read of a device may never end, so it is
// refused like a FIFO elsewhere.
TEST(WindowsReads, ReservedDeviceNamesAreNoFiles) {
  TempProject project(ExampleDir());
  for (const std::string& name :
       std::vector<std::string>{"NUL", "nul", project.Path("NUL"), project.Path("nul.txt")}) {
    try {
      ReadFileBytes(name);
      ADD_FAILURE() << name << " was read";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot open file \"" + AbsolutePath(name) + "\". Not a regular file");
    }
  }
  // The console: refused as a device where one is attached, else the system finds no handle.
  try {
    ReadFileBytes("CON");
    ADD_FAILURE() << "CON was read";
  } catch (const FileOpenError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Cannot open file \"\\\\.\\CON\". ")) << e.what();
  }
}

TEST(WindowsPaths, AbsolutePathsFollowTheSystemsRules) {
  EXPECT_EQ(AbsolutePath("C:\\P.1\\Blink.ppj"), "C:\\P.1\\Blink.ppj");
  EXPECT_EQ(AbsolutePath("C:/P.1/Blink.ppj"), "C:\\P.1\\Blink.ppj");
  EXPECT_EQ(AbsolutePath("C:\\P.1\\Sub\\..\\Blink.ppj"), "C:\\P.1\\Blink.ppj");
  EXPECT_EQ(AbsolutePath("\\\\server\\share\\p.ppj"), "\\\\server\\share\\p.ppj");
  EXPECT_EQ(AbsolutePath("\\\\server\\share\\sub\\..\\p.ppj"), "\\\\server\\share\\p.ppj");
  // Characters outside the ANSI code page stay as they are (UTF-8 inside).
  EXPECT_EQ(AbsolutePath("C:\\\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\\p.ppj"),
            "C:\\\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82\\p.ppj");
}

// --- The unit source's second attempt --------------------------------------------------------

class LockedUnit : public ::testing::Test {
 protected:
  TempProject project{ExampleDir()};
  AnalysisModel model = [this] {
    AnalysisModel m;
    const std::string argument = project.Path("Blinker.ppj") + "," + project.Path("Motor.mpas");
    const char* argv[] = {"vantrel", argument.c_str()};
    m.Paths = DerivePaths(CommandLineFromArgs(2, argv));
    return m;
  }();
  // The retry pauses asked for, and what a test does in one.
  std::vector<int> waits;
  std::function<void(int)> onWait;

  ReloadOptions Options() {
    ReloadOptions options;
    options.Wait = [this](int ms) {
      waits.push_back(ms);
      if (onWait) onWait(ms);
    };
    return options;
  }
  // The Reload button's read of the model's paths; what it read in model's place.
  ReloadOutcome Reload() {
    BuildRequest request;
    request.Paths = model.Paths;
    request.HideList.emplace();
    BuildRead read = ReadBuild(request, Options());
    model = *read.Build;
    return read.Outcome;
  }
};

TEST_F(LockedUnit, AWriterGoneWithinThePauseLetsTheSecondAttemptLoadWithoutMessage) {
  Writer writer(model.Paths.UnitFile);
  onWait = [&](int ms) {
    if (ms != kSourceRetryPauseMs) return;
    // The writer finishes within the pause, from its own thread; the pause ends once it has,
    // however long a loaded machine takes to run that thread.
    std::thread releaser([&writer] { writer.Close(); });
    releaser.join();
  };
  const ReloadOutcome outcome = Reload();
  EXPECT_EQ(waits, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_EQ(model.Unit.UnitRoutines.Count(), 5u);
}

TEST_F(LockedUnit, AWriterHoldingOnPastThePauseFailsTheReloadWithTheSystemsReason) {
  Writer writer(model.Paths.UnitFile);
  const ReloadOutcome outcome = Reload();
  ASSERT_TRUE(outcome.Error) << "the reload read a unit held open for writing";
  EXPECT_EQ(outcome.Error->Message, CannotOpen(model.Paths.UnitFile, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(waits, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
}

TEST_F(LockedUnit, AListingHeldOpenForWritingFailsAtOnce) {
  Writer writer(model.Paths.ListingFile);
  const ReloadOutcome outcome = Reload();
  ASSERT_TRUE(outcome.Error) << "the reload read a listing held open for writing";
  EXPECT_EQ(outcome.Error->Message, CannotOpen(model.Paths.ListingFile, ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(waits.empty());
}

}  // namespace
}  // namespace vantrel

#endif
