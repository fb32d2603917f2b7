#pragma once
// A folder of one's own under the system's temporary folder, for tests, benchmarks and fuzzers
// that need files on disk: its name is new (never one another run or another test uses, so runs
// side by side cannot meet), and it goes with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::testing {

class TempFolder {
 public:
  // prefix starts the folder's name, to tell whose folder a leftover was ("vantrel_bench_report").
  // Throws std::runtime_error when no folder can be made.
  explicit TempFolder(std::string_view prefix = "vantrel");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // The path of name inside the folder (which need not exist).
  std::string Path(std::string_view name) const;
  // Writes the bytes as the file name, replacing it, and returns its path. Throws
  // std::runtime_error when the file cannot be written.
  std::string Write(std::string_view name, std::string_view bytes) const;
  void Remove(std::string_view name) const;
  // Copies every entry of source (files and folders) into the folder.
  void CopyFrom(const std::filesystem::path& source) const;

 private:
  std::filesystem::path root_;
};

// A file's bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& file);

}  // namespace vantrel::testing
