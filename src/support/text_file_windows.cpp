// The text file reads on Windows: paths are UTF-8 inside and UTF-16 for the system, and a file is
// opened the way the compiler's IDE expects of a reader: others may read it too, but while
// another program holds it open for writing the open fails (and the unit source's reload tries
// once more).

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/errors.h"
#include "support/text_file.h"
#include "support/wide_text.h"

namespace vantrel {

namespace {

std::wstring FullWidePath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

// The path as the file calls take it. A full path beyond MAX_PATH gets the "\\?\" form, which
// lifts that limit.
std::wstring SystemPath(const std::string& path) {
  std::wstring full = FullWidePath(WideFromUtf8(path));
  if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
    return full;
  }
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

[[noreturn]] void FailToOpen(const std::string& path, DWORD error) {
  throw FileOpenError(AbsolutePath(path), SystemErrorText(error));
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Opens a file on disk for reading, sharing it with readers only: a writer's open handle makes
// the open fail with a sharing violation. Devices (NUL, CON, COM1, pipes) are refused, as a read
// of them may never end.
UniqueHandle OpenRegularFile(const std::string& path) {
  if (path.empty()) FailToOpen(path, ERROR_FILE_NOT_FOUND);
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailToOpen(path, GetLastError());
  UniqueHandle file(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    throw FileOpenError(AbsolutePath(path), "Not a regular file");
  }
  return file;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  return Utf8FromWide(FullWidePath(WideFromUtf8(path)));
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileBytes ReadFileBuffer(const std::string& path, const PieceRead& onPiece) {
  const UniqueHandle file = OpenRegularFile(path);
  const auto readSome = [&](char* into, std::size_t wanted) {
    DWORD got = 0;
    // Pieces a DWORD can count.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wanted, 1u << 30));
    if (!ReadFile(file.get(), into, piece, &got, nullptr)) FailToOpen(path, GetLastError());
    return static_cast<std::size_t>(got);
  };
  // Storage for the size the file has now, filled piece by piece; a file that grows meanwhile
  // still reads whole.
  LARGE_INTEGER size{};
  FileBytes bytes(GetFileSizeEx(file.get(), &size) && size.QuadPart > 0
                      ? static_cast<std::size_t>(size.QuadPart)
                      : 0);
  std::size_t filled = 0;
  while (filled < bytes.Size()) {
    const std::size_t got =
        readSome(bytes.Data() + filled, std::min(kReadPiece, bytes.Size() - filled));
    if (got == 0) break;
    filled += got;
    if (onPiece) onPiece(bytes.View(), filled);
  }
  bytes.Truncate(filled);
  std::string rest;
  char chunk[1 << 16];
  while (const std::size_t got = readSome(chunk, sizeof chunk)) rest.append(chunk, got);
  bytes.Append(rest);
  return bytes;
}

// A pipe has no path here that a shell would hand over: the file is read as any other.
std::string ReadFileOrPipeBytes(const std::string& path) { return ReadFileBytes(path); }

}  // namespace vantrel

#endif
