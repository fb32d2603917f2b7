// The report's standard output when it cannot be written whole: a full disk, a file-size limit.
// A CI job keeps what the report wrote; a cut report must end with exit status 1 and the reason,
// never with 0.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "hardening_support.h"

namespace vantrel::hardening {
namespace {

#ifndef _WIN32

std::string Example(const char* file) {
  return (fs::path(VANTREL_EXAMPLES_DIR) / "Blinker" / file).string();
}

// Each format, and the diff: every one is longer than the limit below.
std::vector<std::vector<std::string>> Runs() {
  const std::vector<std::string> files = {Example("Blinker.ppj"), Example("Motor.mpas")};
  std::vector<std::vector<std::string>> runs;
  for (const char* format : {"text", "json", "html"}) {
    std::vector<std::string> run = {"--calls", "--memory", "--format", format};
    run.insert(run.end(), files.begin(), files.end());
    runs.push_back(run);
  }
  runs.push_back({"--diff", Example("Blinker.lst"), Example("Blinker.lst")});
  return runs;
}

struct Finished {
  int status = -1;  // -1: it did not exit by itself
  std::string err;
};

// The report with its standard output opened from outFile, under a file-size limit when given.
// Forked by hand: posix_spawn sets no resource limit for the child alone.
Finished RunWithOutput(const std::vector<std::string>& options, const std::string& outFile,
                       const std::string& errFile, rlim_t sizeLimit = RLIM_INFINITY) {
  std::vector<std::string> args = {ReportProgram(), "--hide-file", "none.txt"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
    const rlimit limit{sizeLimit, sizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(121);
    execv(argv[0], argv.data());
    _exit(122);
  }
  Finished finished;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    finished.status = WEXITSTATUS(status);
  }
  finished.err = ReadText(errFile);
  return finished;
}

TEST(OutputFailures, AFullDeviceOrAFileSizeLimitIsExitOneWithTheReason) {
  ScratchFolder folder;
  constexpr rlim_t kLimit = 256;
  struct Sink {
    const char* name;
    std::string file;
    rlim_t limit;
    const char* reason;
  };
  const Sink sinks[] = {
      {"/dev/full", "/dev/full", RLIM_INFINITY, "No space left on device"},
      {"file-size limit", folder.Path("out.txt"), kLimit, "File too large"},
  };
  for (const std::vector<std::string>& run : Runs()) {
    for (const Sink& sink : sinks) {
      SCOPED_TRACE(sink.name + std::string(" ") + ::testing::PrintToString(run));
      const Finished finished = RunWithOutput(run, sink.file, folder.Path("err.txt"), sink.limit);
      EXPECT_EQ(finished.status, 1);
      EXPECT_EQ(finished.err, std::string("vantrel-report: cannot write the report: ") +
                                  sink.reason + "\n");
      // What fitted was written: the report is cut at the limit, not left empty.
      if (sink.limit == kLimit) {
        EXPECT_EQ(ReadText(sink.file).size(), kLimit);
      }
    }
    // The same run with room to write succeeds.
    const Finished whole = RunWithOutput(run, folder.Path("whole.txt"), folder.Path("err.txt"));
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_GT(ReadText(folder.Path("whole.txt")).size(), kLimit);
  }
}

#endif

}  // namespace
}  // namespace vantrel::hardening
