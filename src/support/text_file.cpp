#include "support/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "support/errors.h"

namespace vantrel {

// Windows: text_file_windows.cpp.
#ifndef _WIN32

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal().string();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void FailToOpen(const std::string& path, int error) {
  throw FileOpenError(AbsolutePath(path), std::strerror(error));
}

// Opens a regular file for reading. The open never waits: a FIFO without a writer would
// otherwise hold the reload forever, and a device such as /dev/zero would never end.
std::FILE* OpenRegularFile(const std::string& path) {
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FailToOpen(path, errno != 0 ? errno : EACCES);
  struct stat info {};
  const int statError = ::fstat(fd, &info) != 0 ? errno : 0;
  if (statError != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (statError != 0) FailToOpen(path, statError);
    if (S_ISDIR(info.st_mode)) FailToOpen(path, EISDIR);
    throw FileOpenError(AbsolutePath(path), "Not a regular file");
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    FailToOpen(path, error != 0 ? error : EIO);
  }
  return file;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  if (path.empty()) FailToOpen(path, ENOENT);
  std::error_code ec;
  std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));

  std::string bytes;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0) bytes.reserve(static_cast<std::size_t>(size));
  // One bulk read where the size is known; files that grow or report no size still read whole.
  char chunk[1 << 16];
  std::size_t got = 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(got);
  }
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
  if (std::ferror(file.get())) FailToOpen(path, errno != 0 ? errno : EIO);
  return bytes;
}

#endif  // _WIN32

namespace {

// The first c in [from, end), or end.
const char* FindByte(const char* from, const char* end, char c) {
  if (from == end) return end;
  const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.empty()) return lines;
  const char* start = text.data();
  const char* const end = FindByte(start, start + text.size(), '\0');
  // One entry per line feed is exact for CR LF and LF text and spares the copies of growing.
  lines.reserve(static_cast<std::size_t>(std::count(start, end, '\n')) + 1);

  // The next CR and the next LF are each searched with memchr and kept until passed, so a text
  // with only one kind of line end is searched for the other once.
  const char* cr = FindByte(start, end, '\r');
  const char* lf = FindByte(start, end, '\n');
  while (true) {
    const char* cut = cr < lf ? cr : lf;
    if (cut == end) break;
    lines.emplace_back(start, static_cast<std::size_t>(cut - start));
    start = cut + 1;
    if (cut == cr && start != end && *start == '\n') ++start;
    if (cr < start) cr = FindByte(start, end, '\r');
    if (lf < start) lf = FindByte(start, end, '\n');
  }
  if (start != end) lines.emplace_back(start, static_cast<std::size_t>(end - start));
  return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace vantrel
