/*
 * Creates a uniquely named folder under the system's temporary directory, offers file operations
 * relative to it, and deletes it with its contents on destruction. MakeNewFolder has one version
 * for Windows and one for other platforms; both throw if no folder can be made, so a constructed
 * TempFolder has a root that was new.
 */
#include "testing/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// MinGW has no mkdtemp: random names tried until create_directory makes one that was not there.
// create_directory reports an existing folder as "not created", so a name is never shared.
fs::path MakeNewFolder(const fs::path& parent, const std::string& prefix) {
  std::random_device device;
  // The clock is mixed in so that names still vary where random_device repeats its sequence.
  std::mt19937_64 random(
      (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = prefix + "_";
    // The subtracted 1 leaves out the terminating zero, so it is never picked.
    for (int i = 0; i < 12; ++i) name += kDigits[random() % (sizeof kDigits - 1)];
    const fs::path candidate = parent / name;
    std::error_code error;
    // False without an error means the name is taken, and the next attempt follows; a real error
    // ends the search.
    if (fs::create_directory(candidate, error)) return candidate;
    if (error)
      throw std::runtime_error("cannot create " + candidate.string() + ": " + error.message());
  }
  throw std::runtime_error("no new folder name under " + parent.string());
}
#else
fs::path MakeNewFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "_XXXXXX")).string();
  // mkdtemp replaces the six X in place, so pattern must be writable and holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder like " + pattern + ": " +
                             std::generic_category().message(errno));
  }
  return pattern;
}
#endif

}  // namespace

TempFolder::TempFolder(std::string_view prefix)
    : root_(MakeNewFolder(fs::temp_directory_path(), std::string(prefix))) {}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string TempFolder::Path(std::string_view name) const { return (root_ / name).string(); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = Path(name);
  // A name with folders ("src/Unit.mpas") gets them.
  std::error_code error;
  // The error is not examined here: without its folder the file can't open, and the check after
  // close throws.
  fs::create_directories((root_ / name).parent_path(), error);
  std::ofstream out(root_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer first, so a write that fails only then is caught too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

// A name that doesn't exist is no error; a folder that still has entries throws.
void TempFolder::Remove(std::string_view name) const { fs::remove(root_ / name); }

// Copies the contents of source, subfolders included, not the folder itself. A file already
// present here makes the copy throw.
void TempFolder::CopyFrom(const fs::path& source) const {
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    fs::copy(entry.path(), root_ / entry.path().filename(), fs::copy_options::recursive);
  }
}

// Returns the bytes unchanged, CR LF included; a file that can't be opened reads as empty.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vantrel::testing
