#pragma once
// Hostile projects on disk, the report command run on them in-process, and the built programs
// run as child processes.

#ifdef _WIN32
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/report_runner.h"
#include "testing/temp_folder.h"
#ifdef _WIN32
#include "support/wide_text.h"
#endif

namespace vantrel::hardening {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test, removed afterwards.
class ScratchFolder : public testing::TempFolder {
 public:
  ScratchFolder() : TempFolder("vantrel_hardening") {}
};

// The report in-process (it must return, whatever the files hold), and the files' bytes.
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportWith;

// A run of the JSON report with its output parsed.
struct JsonReportRun : ReportRun {
  explicit JsonReportRun(ReportRun run) : ReportRun(std::move(run)), document(json::parse(out)) {}
  json document;
};

// The JSON report of one unit of a project; no hide file.
inline JsonReportRun RunJsonReport(const std::string& project, const std::string& unit) {
  return JsonReportRun(
      RunReportWith({"--format", "json", "--hide-file", project + ".no-hide-file", project, unit}));
}

// The reload's failure message, or "" when it completed.
inline std::string ReloadError(const JsonReportRun& run) {
  return run.document["error"].is_null() ? std::string() : run.document["error"].get<std::string>();
}

// The analysis failure of one routine, or "" when it completed; "(not analysed)" when the
// report has no such routine.
inline std::string RoutineError(const JsonReportRun& run, const std::string& routine) {
  for (const json& r : run.document["routines"]) {
    if (r["name"] == routine)
      return r["error"].is_null() ? std::string() : r["error"].get<std::string>();
  }
  return "(not analysed)";
}

// --- Small listings -------------------------------------------------------------------------

inline const char* kRoutinesHeader = "//** Routines locations **";
inline const char* kVariablesHeader = "//** Variables locations **";

// A listing with a code part, a routines section and a variables section, CR LF line ends.
struct Listing {
  std::vector<std::string> code = {"Motor_Start:", ";Motor.mpas,10 :: begin",
                                   "0x0000\t0x0000\t\tRETURN 0"};
  std::vector<std::string> routines = {"0x0000      [4]    Motor_Start"};
  std::vector<std::string> variables = {"0x0030      [1]    Motor_Start_i"};

  std::string Text() const {
    std::string text;
    const auto add = [&text](const std::string& line) { text += line + "\r\n"; };
    for (const std::string& line : code) add(line);
    add(kRoutinesHeader);
    add("//ADDRESS    SIZE    PROCEDURE");
    add("//----------------------------------------------");
    for (const std::string& line : routines) add(line);
    add(kVariablesHeader);
    add("//ADDRESS    SIZE    VARIABLE");
    add("//----------------------------------------------");
    for (const std::string& line : variables) add(line);
    return text;
  }
};

// The unit Motor with one routine, Start, whose body lines are given.
inline std::string MotorUnit(const std::vector<std::string>& body = {"i := 1;"}) {
  std::string text =
      "unit Motor;\r\n\r\ninterface\r\n\r\nprocedure Start;\r\n\r\nimplementation\r\n\r\n"
      "procedure Start;\r\nvar\r\n  i: byte;\r\nbegin\r\n";
  for (const std::string& line : body) text += "  " + line + "\r\n";
  return text + "end;\r\n\r\nend.\r\n";
}

// A project folder: project file, caller table, listing and unit; Write replaces any of them.
class ScratchProject : public ScratchFolder {
 public:
  ScratchProject() {
    Write("P.ppj", "[DEVICE]\r\nName=P18F45K22\r\n");
    Write("P.ppj_callertable.txt", "main\r\n");
    Write("P.lst", Listing().Text());
    Write("Motor.mpas", MotorUnit());
  }
  std::string Project() const { return Path("P.ppj"); }
  JsonReportRun Report(const std::string& unit = "Motor.mpas") const {
    return RunJsonReport(Project(), Path(unit));
  }
};

#ifndef _WIN32
// A FIFO that nothing writes to. Should a reader block on it after all, the guard opens it for
// writing after a while, so the test fails instead of hanging.
class FifoGuard {
 public:
  explicit FifoGuard(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
      ADD_FAILURE() << "mkfifo " << path_ << " failed";
      return;
    }
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (released_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
      unblocked_ = true;
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~FifoGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    released_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
  }
  bool HadToUnblock() const { return unblocked_; }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  std::atomic<bool> unblocked_ = false;
  std::thread watchdog_;
};
#endif

// --- Child processes --------------------------------------------------------------------------

// Sanitizer builds: their runtime's memory says nothing about the program's, and LeakSanitizer
// cannot run under a tracer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

inline std::string ReportProgram() {
#ifdef _WIN32
  return std::string(VANTREL_BINARY_DIR) + "/src/vantrel-report.exe";
#else
  return std::string(VANTREL_BINARY_DIR) + "/src/vantrel-report";
#endif
}

struct ChildRun {
  int exitStatus = -1;  // -1 when it did not exit normally
  long peakRssKb = 0;   // the child's peak resident set size (peak working set on Windows)
};

#ifdef _WIN32

// One argument as the system's command line rules split it back (CommandLineToArgvW).
inline std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Runs a program with its standard output and error in files; extraEnvironment entries
// ("NAME=value") are set for the child only.
inline std::optional<ChildRun> RunChild(const std::vector<std::string>& args,
                                        const std::string& stdoutFile,
                                        const std::string& stderrFile,
                                        const std::vector<std::string>& extraEnvironment = {}) {
  std::wstring commandLine;
  for (const std::string& a : args) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += QuotedArgument(WideFromUtf8(a));
  }
  std::wstring environment;
  if (!extraEnvironment.empty()) {
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* e = own; *e != L'\0'; e += std::wcslen(e) + 1) {
      environment.append(e).push_back(L'\0');
    }
    FreeEnvironmentStringsW(own);
    for (const std::string& extra : extraEnvironment) {
      environment.append(WideFromUtf8(extra)).push_back(L'\0');
    }
    environment.push_back(L'\0');
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto create = [&](const std::string& file) {
    return CreateFileW(WideFromUtf8(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(stdoutFile);
  HANDLE err = create(stderrFile);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(
      nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
      environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return std::nullopt;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ChildRun run;
  if (GetExitCodeProcess(process.hProcess, &code)) run.exitStatus = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
    run.peakRssKb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

#else

// Runs a program with its standard output and error in files; extraEnvironment entries
// ("NAME=value") come after the test's own environment and win over it.
inline std::optional<ChildRun> RunChild(const std::vector<std::string>& args,
                                        const std::string& stdoutFile,
                                        const std::string& stderrFile,
                                        const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : extraEnvironment) {
      replaced =
          replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
    }
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  ChildRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakRssKb = usage.ru_maxrss;
  return run;
}

#endif

}  // namespace vantrel::hardening
