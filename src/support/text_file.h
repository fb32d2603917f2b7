#pragma once
// Reading the project's text files: the bytes are read in large pieces, and a file's lines are cut
// from each piece as it arrives.

#include <cstddef>
#include <functional>
#include <memory>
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

// A file's bytes and its lines (as SplitLineViews cuts them), which view the bytes.
struct FileLines {
  FileBytes bytes;
  std::vector<std::string_view> lines;
};

// Reads the file and cuts it into lines as each piece arrives: a listing of tens of megabytes is
// then read from memory once, not once by the read and again by the cut. Throws as
// ReadFileBuffer does.
FileLines ReadFileLines(const std::string& path);

// The whole file as bytes. Throws FileOpenError (absolute, normalised path and the system's
// reason) when the file cannot be opened or read. Only regular files are read: a folder, a FIFO
// or a device fails at once, without waiting.
std::string ReadFileBytes(const std::string& path);

// Cuts text into lines: CR LF, a lone CR and a lone LF each end a line; a final line without
// line end counts; a line end at the very end adds no empty line; a NUL byte ends the text.
// The lines view text.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// The same lines as strings of their own.
std::vector<std::string> SplitLines(std::string_view text);

// The path made absolute and lexically normalised, as failures name it.
std::string AbsolutePath(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace vantrel
