#include "support/text_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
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
    if (S_ISFIFO(info.st_mode)) {
      throw FileOpenError(AbsolutePath(path), "Is a FIFO (named pipe), not a file");
    }
    if (S_ISCHR(info.st_mode)) {
      throw FileOpenError(AbsolutePath(path), "Is a character device, not a file");
    }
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

FileBytes ReadFileBuffer(const std::string& path, const PieceRead& onPiece) {
  if (path.empty()) FailToOpen(path, ENOENT);
  std::error_code ec;
  std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path));

  // Storage for the size the file has now, filled piece by piece; files that grow or report no
  // size still read whole.
  const auto size = std::filesystem::file_size(path, ec);
  FileBytes bytes(!ec ? static_cast<std::size_t>(size) : 0);
  std::size_t filled = 0;
  while (filled < bytes.Size()) {
    const std::size_t got = std::fread(bytes.Data() + filled, 1,
                                       std::min(kReadPiece, bytes.Size() - filled), file.get());
    if (got == 0) break;
    filled += got;
    if (onPiece) onPiece(bytes.View(), filled);
  }
  bytes.Truncate(filled);
  std::string rest;
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) rest.append(chunk, got);
  if (std::ferror(file.get())) FailToOpen(path, errno != 0 ? errno : EIO);
  bytes.Append(rest);
  return bytes;
}

std::string ReadFileOrPipeBytes(const std::string& path) {
  if (path.empty()) FailToOpen(path, ENOENT);
  // The open itself never waits (a FIFO without a writer); the reads of a pipe do, until its
  // writer is done.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FailToOpen(path, errno != 0 ? errno : EACCES);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    ::close(fd);
    return ReadFileBytes(path);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    FailToOpen(path, error != 0 ? error : EIO);
  }
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      FailToOpen(path, error != 0 ? error : EIO);
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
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

constexpr std::size_t kBlockSize = 64;

// Bit i set where byte i of the block is CR, LF or NUL; the LF of a CR LF inside the block is
// left unmarked, since the cut at its CR takes it (one at the block's start is still marked,
// and passed over), which halves the cuts of a listing's lines.
std::uint64_t BlockMarks(const char* bytes) {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t nul = 0;
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const auto mask = [&block](__m128i byte) {
      return static_cast<std::uint64_t>(
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, byte))));
    };
    cr |= mask(_mm_set1_epi8('\r')) << (16 * part);
    lf |= mask(_mm_set1_epi8('\n')) << (16 * part);
    nul |= mask(_mm_setzero_si128()) << (16 * part);
  }
  return cr | nul | (lf & ~(cr << 1));
}

#else

constexpr std::size_t kBlockSize = 8;

// Bit i set where byte i of the block is CR, LF or NUL.
std::uint64_t BlockMarks(const char* bytes) {
  std::uint64_t marks = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    if (IsMarked(bytes[i])) marks |= std::uint64_t{1} << i;
  }
  return marks;
}

#endif
// std::popcount, without the call into the compiler's support library that it becomes where the
// build may not assume the processor's own instruction.
constexpr std::size_t CountOfBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}
static_assert(CountOfBits(0) == 0 && CountOfBits(~std::uint64_t{0}) == 64 &&
              CountOfBits(0x8000000000000001u) == 2);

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
      // The NUL stands in the line that has not been cut yet.
      nul_ = NulStop{lines_.size() + 1, text_.size() - at - 1};
      text_ = text_.substr(0, at);
      return false;
    }
    lines_.push_back(text_.substr(start_, at - start_));
    start_ = at + 1;
    if (text_[at] == '\r' && start_ < text_.size() && text_[start_] == '\n') ++start_;
    return true;
  }

  // A final line without line end counts; a line end at the very end adds no empty line.
  TextLines Finish() && {
    if (start_ < text_.size()) lines_.push_back(text_.substr(start_));
    return TextLines{std::move(lines_), nul_};
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::vector<std::string_view> lines_;
  std::optional<NulStop> nul_;
};

// The cut over a text whose bytes arrive from the front: the blocks before a given end are cut
// as soon as they are there.
class IncrementalCut {
 public:
  explicit IncrementalCut(std::string_view text) : text_(text), cutter_(text) {}

  std::string_view Text() const { return text_; }

  // Cuts at the marks of the whole blocks that lie before end. A CR is cut only with the byte
  // after it at hand, so end must lie before the first byte not yet there.
  //
  // A window of blocks at a time: first the places of its marks are listed, then cut. Visiting
  // each block's marks in a loop of its own would branch on how many a block has, which varies
  // from block to block and would be guessed wrong about once a line; listing them writes a
  // fixed number of places per block, and only a block with more marks than that loops.
  void CutBefore(std::size_t end) {
    while (!ended_ && at_ + kBlockSize <= end) {
      const std::size_t windowEnd = std::min(end - (end - at_) % kBlockSize, at_ + kWindow);
      std::size_t count = 0;
      for (std::size_t block = at_; block < windowEnd; block += kBlockSize) {
        std::uint64_t marks = BlockMarks(text_.data() + block);
        const std::size_t marked = CountOfBits(marks);
        const auto offset = static_cast<std::uint32_t>(block - at_);
        // Places past the marks (countr_zero of nothing is 64) are written and then overwritten.
        for (std::size_t k = 0; k < kListedAtOnce; ++k) {
          places_[count + k] = offset + static_cast<std::uint32_t>(std::countr_zero(marks));
          marks &= marks - 1;
        }
        for (std::size_t k = kListedAtOnce; k < marked; ++k) {
          places_[count + k] = offset + static_cast<std::uint32_t>(std::countr_zero(marks));
          marks &= marks - 1;
        }
        count += marked;
      }
      for (std::size_t k = 0; k < count; ++k) {
        if (!cutter_.Cut(at_ + places_[k])) {
          ended_ = true;
          break;
        }
      }
      at_ = windowEnd;
    }
  }

  // With the whole text there: the rest, then the lines.
  TextLines Finish() && {
    CutBefore(text_.size());
    for (; !ended_ && at_ < text_.size(); ++at_) {
      if (IsMarked(text_[at_]) && !cutter_.Cut(at_)) ended_ = true;
    }
    return std::move(cutter_).Finish();
  }

 private:
  // Bytes a window holds, and places listed per block before looping over the rest.
  static constexpr std::size_t kWindow = 64 * kBlockSize;
  static constexpr std::size_t kListedAtOnce = 4;

  std::string_view text_;
  LineCutter cutter_;
  std::size_t at_ = 0;  // a multiple of kBlockSize until the last bytes
  bool ended_ = false;  // by a NUL
  // A window's marks, at most one per byte, and room for the places written past them.
  std::array<std::uint32_t, kWindow + kListedAtOnce> places_;
};

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  return IncrementalCut(text).Finish().lines;
}

TextLines SplitTextLines(std::string_view text) { return IncrementalCut(text).Finish(); }

std::optional<NulStop> FindNulStop(std::string_view text) {
  const void* found = std::memchr(text.data(), '\0', text.size());
  if (found == nullptr) return std::nullopt;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  // Line ends before it, as the cutter counts them: a CR LF is one.
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++line;
  }
  return NulStop{line, text.size() - at - 1};
}

std::string NulStopText(std::string_view file, const NulStop& stop) {
  std::string text(file);
  text += ": a NUL byte at line " + std::to_string(stop.Line) + " ends the text; " +
          std::to_string(stop.BytesNotRead) + (stop.BytesNotRead == 1 ? " byte" : " bytes") +
          " after it " + (stop.BytesNotRead == 1 ? "is" : "are") + " not read";
  return text;
}

TextEncoding DetectEncoding(std::string_view head, bool* byteOrderMark) {
  const auto at = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
  if (byteOrderMark != nullptr) *byteOrderMark = false;
  if (head.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    if (byteOrderMark != nullptr) *byteOrderMark = true;
    return at(0) == 0xFF ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
  }
  if (head.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    if (byteOrderMark != nullptr) *byteOrderMark = true;
    return TextEncoding::Bytes;
  }
  // Two code units at least, so that one stray NUL after a first byte is no UTF-16.
  const std::size_t sample = std::min(head.size(), kUtf16Sample) & ~std::size_t{1};
  if (sample < 4) return TextEncoding::Bytes;
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < sample; i += 2) {
    little = little && at(i) != 0 && at(i + 1) == 0;
    big = big && at(i) == 0 && at(i + 1) != 0;
  }
  if (little) return TextEncoding::Utf16LE;
  if (big) return TextEncoding::Utf16BE;
  return TextEncoding::Bytes;
}

std::string DecodeUtf16(std::string_view bytes, TextEncoding encoding, std::string_view file,
                        std::uint64_t* bytesAfterNul) {
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const bool little = encoding == TextEncoding::Utf16LE;
  std::size_t first = 0;
  if (bytes.size() >= 2 &&
      ((little && at(0) == 0xFF && at(1) == 0xFE) || (!little && at(0) == 0xFE && at(1) == 0xFF))) {
    first = 2;
  }
  if (bytes.size() % 2 != 0) {
    throw VantrelError(std::string(file) + ": UTF-16 text of an odd number of bytes");
  }
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    return little ? (at(i) | (at(i + 1) << 8)) : ((at(i) << 8) | at(i + 1));
  };
  std::string text;
  // ASCII text, the common case, takes a byte per unit.
  text.reserve(bytes.size() / 2);
  const auto append = [&text](std::uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  };
  if (bytesAfterNul != nullptr) *bytesAfterNul = 0;
  for (std::size_t i = first; i < bytes.size(); i += 2) {
    const std::uint32_t code = unit(i);
    if (code == 0) {
      // The text ends here, as at a NUL byte; what the file holds after it is counted in its own
      // bytes, not in the UTF-8 it would have become.
      text += '\0';
      if (bytesAfterNul != nullptr) *bytesAfterNul = bytes.size() - i - 2;
      break;
    }
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append(code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
  }
  return text;
}

TextFileBytes TextOfBytes(std::string bytes, std::string_view file) {
  TextFileBytes result;
  result.facts.Encoding = DetectEncoding(bytes, &result.facts.ByteOrderMark);
  if (result.facts.Encoding == TextEncoding::Bytes) {
    result.facts.Nul = FindNulStop(bytes);
    result.text = std::move(bytes);
    return result;
  }
  std::uint64_t after = 0;
  result.text = DecodeUtf16(bytes, result.facts.Encoding, file, &after);
  result.facts.Nul = FindNulStop(result.text);
  if (result.facts.Nul) result.facts.Nul->BytesNotRead = after;
  return result;
}

TextFileBytes ReadTextFile(const std::string& path) {
  return TextOfBytes(ReadFileBytes(path), path);
}

PathKind KindOfPath(const std::string& path) {
  std::error_code ec;
  // The path's bytes are UTF-8: as a u8string the library converts them as such, where a plain
  // string would be read in Windows' ANSI code page and miss a folder named in another script.
  const std::filesystem::path native(std::u8string(path.begin(), path.end()));
  const std::filesystem::file_status status = std::filesystem::status(native, ec);
  if (path.empty() || ec || !std::filesystem::exists(status)) return PathKind::Missing;
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      return PathKind::Regular;
    case std::filesystem::file_type::directory:
      return PathKind::Folder;
    case std::filesystem::file_type::fifo:
      return PathKind::Fifo;
    case std::filesystem::file_type::character:
      return PathKind::CharDevice;
    default:
      return PathKind::Other;
  }
}

std::string_view PathKindText(PathKind kind) {
  switch (kind) {
    case PathKind::Missing:
    case PathKind::Regular:
      return {};
    case PathKind::Folder:
      return "a folder";
    case PathKind::Fifo:
      return "a FIFO (named pipe)";
    case PathKind::CharDevice:
      return "a character device";
    case PathKind::Other:
      break;
  }
  return "not a regular file";
}

std::optional<std::string> NotAFileMessage(const std::string& path) {
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::Missing || kind == PathKind::Regular) return std::nullopt;
  return "\"" + path + "\" is " + std::string(PathKindText(kind)) + ", not a file: it is not read";
}

FileLines ReadFileLines(const std::string& path) {
  std::optional<IncrementalCut> cut;
  FileBytes bytes = ReadFileBuffer(path, [&cut](std::string_view storage, std::size_t filled) {
    // The cutter's room for lines is sized from the first bytes, so it starts once they are in.
    if (!cut) {
      if (filled < std::min(LineCutter::kSampleSize, storage.size())) return;
      cut.emplace(storage);
    }
    cut->CutBefore(filled - 1);
  });
  // The pieces were cut in storage of the size the file had at the start: when the read got
  // fewer bytes, or more arrived after them, the lines are cut again from what the file gave.
  const std::string_view text = bytes.View();
  FileLines file;
  file.facts.Encoding = DetectEncoding(text.substr(0, kUtf16Sample), &file.facts.ByteOrderMark);
  if (file.facts.Encoding != TextEncoding::Bytes) {
    // UTF-16: the lines are cut again from its UTF-8, which takes the bytes' place.
    std::uint64_t after = 0;
    std::string decoded = DecodeUtf16(text, file.facts.Encoding, path, &after);
    // The UTF-16 bytes go before the copy: a listing's would double the peak of memory.
    bytes = FileBytes();
    file.bytes = FileBytes(decoded.size());
    std::copy(decoded.begin(), decoded.end(), file.bytes.Data());
    decoded = std::string();
    TextLines cutLines = SplitTextLines(file.bytes.View());
    file.lines = std::move(cutLines.lines);
    file.facts.Nul = cutLines.nul;
    if (file.facts.Nul) file.facts.Nul->BytesNotRead = after;
    return file;
  }
  TextLines cutLines;
  if (cut && cut->Text().data() == text.data() && cut->Text().size() == text.size()) {
    cutLines = std::move(*cut).Finish();
  } else {
    cutLines = SplitTextLines(text);
  }
  // A UTF-8 byte order mark (no line end, no NUL among its bytes) starts the first line.
  if (file.facts.ByteOrderMark && !cutLines.lines.empty()) {
    cutLines.lines.front().remove_prefix(std::min<std::size_t>(3, cutLines.lines.front().size()));
  }
  file.bytes = std::move(bytes);
  file.lines = std::move(cutLines.lines);
  file.facts.Nul = cutLines.nul;
  return file;
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace vantrel
