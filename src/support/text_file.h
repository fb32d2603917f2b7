#pragma once
// Reading the project's text files: the bytes are read in large pieces, and a file's lines are cut
// from each piece as it arrives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// A file's bytes in storage that is not cleared before the read fills it: a listing runs to tens
// of megabytes, and clearing them first would be one more pass over all of that memory.
class FileBytes {
 public:
  FileBytes() = default;
  // Room for size bytes whose content is undefined until written.
  explicit FileBytes(std::size_t size);

  char* Data() { return data_.get(); }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {data_.get(), size_}; }

  // Keeps the first size bytes (a read that got fewer than there was room for); never grows.
  void Truncate(std::size_t size);
  // Adds bytes after the end, for what arrives after the first read (a file that grew meanwhile
  // or reported no size). Copies everything, so callers gather the rest and add it once.
  void Append(std::string_view more);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Told, during the read, that the first `filled` bytes of the storage now hold the file's bytes.
using PieceRead = std::function<void(std::string_view storage, std::size_t filled)>;

// The whole file in such storage. Throws FileOpenError as ReadFileBytes does. The file's size at
// the start is read in pieces of kReadPiece bytes, each reported to onPiece (when given) while it
// is still in the processor's cache; what arrives beyond that size is added at the end.
inline constexpr std::size_t kReadPiece = std::size_t{1} << 18;
FileBytes ReadFileBuffer(const std::string& path, const PieceRead& onPiece = {});

// Where a NUL byte ended a file's text. The rule stays (the IDE's own read stops there too), but
// the bytes after it are lost to every figure, so the readers hand this on for the user to see.
struct NulStop {
  std::uint64_t Line = 0;          // 1-based: the line that holds the NUL
  std::uint64_t BytesNotRead = 0;  // the file's bytes after the NUL
  friend bool operator==(const NulStop&, const NulStop&) = default;
};

// How a file's bytes became its text.
enum class TextEncoding : std::uint8_t {
  Bytes,    // as they are (UTF-8 or a code page); a UTF-8 byte order mark is skipped
  Utf16LE,  // decoded to UTF-8
  Utf16BE,  // decoded to UTF-8
};

struct TextFacts {
  TextEncoding Encoding = TextEncoding::Bytes;
  bool ByteOrderMark = false;  // one was at the start and skipped (UTF-8 or UTF-16)
  std::optional<NulStop> Nul;  // a NUL byte (or a UTF-16 code unit 0) ended the text
  friend bool operator==(const TextFacts&, const TextFacts&) = default;
};

// "FILE: a NUL byte at line N ends the text; K bytes after it are not read".
std::string NulStopText(std::string_view file, const NulStop& stop);

// The encoding of text whose first bytes are head: UTF-16 by its byte order mark (FF FE little,
// FE FF big endian), or, without one, by its zero bytes: every second byte of the first
// kUtf16Sample bytes zero and none of the others (ASCII text saved as UTF-16, what an editor's
// "Unicode" save writes). The project's files all start with ASCII, so their UTF-16 is always
// recognised; a file of NUL bytes, or one NUL in a line, is not UTF-16.
inline constexpr std::size_t kUtf16Sample = 64;
TextEncoding DetectEncoding(std::string_view head, bool* byteOrderMark = nullptr);

// UTF-16 as UTF-8: the byte order mark dropped, a surrogate pair joined, an unpaired surrogate
// as U+FFFD. A code unit 0 ends the text as a NUL byte does: the text ends with one '\0' byte
// there, and bytesAfterNul (when given) gets the file's bytes after that unit. Throws
// VantrelError (naming file) for an odd number of bytes: the last character would be half read.
std::string DecodeUtf16(std::string_view bytes, TextEncoding encoding, std::string_view file,
                        std::uint64_t* bytesAfterNul = nullptr);

// A file's text: UTF-16 decoded to UTF-8, else the bytes as they are (a UTF-8 byte order mark is
// left for the parser, which skips it); facts.Nul says where a NUL ends the text, which the
// text still holds. Throws as ReadFileBuffer does, and as DecodeUtf16.
struct TextFileBytes {
  std::string text;
  TextFacts facts;
};
TextFileBytes ReadTextFile(const std::string& path);

// The same of bytes in memory, file naming them in a failure.
TextFileBytes TextOfBytes(std::string bytes, std::string_view file);

// A file's bytes and its lines (as SplitLineViews cuts them), which view the bytes. A UTF-8 byte
// order mark is not part of the first line; UTF-16 is decoded, bytes then holding the UTF-8.
struct FileLines {
  FileBytes bytes;
  std::vector<std::string_view> lines;
  TextFacts facts;  // where a NUL ended the lines, and how the bytes were decoded
};

// Reads the file and cuts it into lines as each piece arrives: a listing of tens of megabytes is
// then read from memory once, not once by the read and again by the cut. Throws as
// ReadFileBuffer does.
FileLines ReadFileLines(const std::string& path);

// What a path names, for the messages about a file that is there but no file to read.
enum class PathKind : std::uint8_t { Missing, Regular, Folder, Fifo, CharDevice, Other };
PathKind KindOfPath(const std::string& path);

// "a folder", "a FIFO (named pipe)", "a character device", "not a regular file"; empty for
// Missing and Regular.
std::string_view PathKindText(PathKind kind);

// "\"PATH\" is a folder, not a file" (a FIFO, a device...), or nothing when the path names a
// regular file or nothing at all.
std::optional<std::string> NotAFileMessage(const std::string& path);

// The whole of a file the user named on the command line, which may be a pipe (a shell's
// "<(command)"): a pipe or FIFO is read to its end, which waits on its writer, as the user asked
// for; a FIFO that no writer holds open ends at once with no bytes. Anything else reads as
// ReadFileBytes. Throws FileOpenError as ReadFileBytes does.
std::string ReadFileOrPipeBytes(const std::string& path);

// The whole file as bytes. Throws FileOpenError (absolute, normalised path and the system's
// reason) when the file cannot be opened or read. Only regular files are read: a folder, a FIFO
// or a device fails at once, without waiting.
std::string ReadFileBytes(const std::string& path);

// Cuts text into lines: CR LF, a lone CR and a lone LF each end a line; a final line without
// line end counts; a line end at the very end adds no empty line; a NUL byte ends the text.
// The lines view text.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// The same lines and, when a NUL ended them, where: its line, and the bytes of text after it.
struct TextLines {
  std::vector<std::string_view> lines;
  std::optional<NulStop> nul;
};
TextLines SplitTextLines(std::string_view text);

// Where the first NUL byte of text stands, by the line rules above: its line and the bytes
// after it; nothing without a NUL. For text that is not cut into lines here (an INI file).
std::optional<NulStop> FindNulStop(std::string_view text);

// The same lines as strings of their own.
std::vector<std::string> SplitLines(std::string_view text);

// The path made absolute and lexically normalised, as failures name it.
std::string AbsolutePath(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace vantrel
