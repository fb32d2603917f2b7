/*
 * Asks the system for the executable's path and the current folder, and cuts paths apart purely as
 * text. The cuts build on one another: FileNameOf finds the last separator, FolderOf and
 * WithoutExtensionOf measure from its result, and ExtensionOf is what WithoutExtensionOf drops. A
 * failed system query gives an empty string, and returned views point into the caller's path.
 */
#include "support/folders.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "support/wide_text.h"
#endif

namespace vantrel {

std::string ExecutablePath() {
#ifdef _WIN32
  // The path may be longer than MAX_PATH; a full buffer means it was cut, so grow and ask again.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A path that fits returns its length without the terminator, so n equal to the buffer size
    // means it was cut.
    if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= 0x8000 * 2) return std::string();  // beyond any path Windows allows
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
#endif
}

std::string CurrentFolder() {
#ifdef _WIN32
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  std::wstring buffer(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, buffer.data());
  // The size asked for includes the terminator; n reaches it only if the folder changed to a
  // longer one between the two calls.
  return n == 0 || n >= size ? std::string() : Utf8FromWide(std::wstring_view(buffer.data(), n));
#else
  std::error_code ec;
  const auto folder = std::filesystem::current_path(ec);
  return ec ? std::string() : folder.string();
#endif
}

std::string_view FileNameOf(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsFolderSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string_view WithoutExtensionOf(std::string_view path) {
  const std::size_t nameStart = path.size() - FileNameOf(path).size();
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: "a.b/file" has no extension.
  if (dot == std::string_view::npos || dot < nameStart) return path;
  return path.substr(0, dot);
}

std::string_view ExtensionOf(std::string_view path) {
  return path.substr(WithoutExtensionOf(path).size());
}

std::string FolderOf(std::string_view path, bool withSeparator) {
  std::string folder(path.substr(0, path.size() - FileNameOf(path).size()));
  if (withSeparator) {
    // A ":" is kept, so "C:x" gives "C:" either way.
    if (folder.empty() || !IsFolderSeparator(folder.back())) folder += kNativeSeparator;
  } else if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  return folder;
}

std::string ApplicationFolder(bool withSeparator) {
  return FolderOf(ExecutablePath(), withSeparator);
}

}  // namespace vantrel
