#include "support/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/errors.h"

namespace vantrel {

FileBytes::FileBytes(std::size_t size)
    : data_(size > 0 ? std::make_unique_for_overwrite<char[]>(size) : nullptr), size_(size) {}

void FileBytes::Truncate(std::size_t size) { size_ = std::min(size, size_); }

void FileBytes::Append(std::string_view more) {
  if (more.empty()) return;
  FileBytes joined(size_ + more.size());
  std::copy(View().begin(), View().end(), joined.Data());
  std::copy(more.begin(), more.end(), joined.Data() + size_);
  *this = std::move(joined);
}

std::string ReadFileBytes(const std::string& path) {
  return std::string(ReadFileBuffer(path).View());
}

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

FileBytes ReadFileBuffer(const std::string& path) {
  if (path.empty()) FailToOpen(path, ENOENT);
  std::error_code ec;
  std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));

  // One bulk read where the size is known; files that grow or report no size still read whole.
  const auto size = std::filesystem::file_size(path, ec);
  FileBytes bytes(!ec ? static_cast<std::size_t>(size) : 0);
  if (bytes.Size() > 0) bytes.Truncate(std::fread(bytes.Data(), 1, bytes.Size(), file.get()));
  std::string rest;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) rest.append(chunk, got);
  if (std::ferror(file.get())) FailToOpen(path, errno != 0 ? errno : EIO);
  bytes.Append(rest);
  return bytes;
}

#endif  // _WIN32

namespace {

// The line cutter reads the text once, a block of bytes at a time, marking every line end and
// NUL: a listing has more than a million short lines, and starting a search for each line's end
// cost more than the search itself. A second pass (to count the lines first, or to find a NUL)
// would read tens of megabytes from memory again, so the list of lines grows as it is cut.

bool IsMarked(char c) { return c == '\r' || c == '\n' || c == '\0'; }

#if defined(__SSE2__)

constexpr std::size_t kBlockSize = 16;

// Bit i set where byte i of the block is CR, LF or NUL.
std::uint32_t BlockMarks(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i marked = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                   _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                      _mm_cmpeq_epi8(block, _mm_setzero_si128()));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(marked));
}

#else

constexpr std::size_t kBlockSize = 8;

// The top bit of each byte of word that equals c, and no other bit. (The shorter zero-byte test
// can also mark the byte after a match, which would cut a line where it has no line end.)
constexpr std::uint64_t BytesEqualTo(std::uint64_t word, unsigned char c) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ (kEveryByte * c);
  return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Bit i set where byte i of the block is CR, LF or NUL.
std::uint32_t BlockMarks(const char* bytes) {
  std::uint32_t marks = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    if (IsMarked(bytes[i])) marks |= 1u << i;
  }
  return marks;
}

#endif
// Collects the lines while the marked bytes are visited in text order.
class LineCutter {
 public:
  static constexpr std::size_t kSampleSize = 1 << 16;

  explicit LineCutter(std::string_view text) : text_(text) {
    // Room for as many lines as the first bytes' line density promises, and a quarter more:
    // growing a list of a million views copies it and touches fresh memory each time, while
    // room that is never used is never touched. A text that runs denser only grows as usual.
    // The room is capped at one view per eight bytes, so that a text that starts with a run
    // of empty lines cannot claim many times its own size.
    const std::string_view sample = text.substr(0, kSampleSize);
    const auto sampleLines =
        static_cast<std::size_t>(std::count(sample.begin(), sample.end(), '\n'));
    const std::size_t expected = sampleLines * (text.size() / (sample.size() + 1) + 1);
    lines_.reserve(std::min(expected + expected / 4, text.size() / 8) + 1);
  }

  // The CR, LF or NUL at position at; false once a NUL has ended the text.
  bool Cut(std::size_t at) {
    if (at < start_) return true;  // the LF of a CR LF, taken with its CR
    if (text_[at] == '\0') {
      text_ = text_.substr(0, at);
      return false;
    }
    lines_.push_back(text_.substr(start_, at - start_));
    start_ = at + 1;
    if (text_[at] == '\r' && start_ < text_.size() && text_[start_] == '\n') ++start_;
    return true;
  }

  // A final line without line end counts; a line end at the very end adds no empty line.
  std::vector<std::string_view> Finish() && {
    if (start_ < text_.size()) lines_.push_back(text_.substr(start_));
    return std::move(lines_);
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::vector<std::string_view> lines_;
};

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  LineCutter cutter(text);
  const std::size_t wholeBlocks = text.size() - text.size() % kBlockSize;
  std::size_t at = 0;
  for (; at < wholeBlocks; at += kBlockSize) {
    for (std::uint32_t marks = BlockMarks(text.data() + at); marks != 0; marks &= marks - 1) {
      if (!cutter.Cut(at + static_cast<std::size_t>(std::countr_zero(marks)))) {
        return std::move(cutter).Finish();
      }
    }
  }
  for (; at < text.size(); ++at) {
    if (IsMarked(text[at]) && !cutter.Cut(at)) break;
  }
  return std::move(cutter).Finish();
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace vantrel
