#include "support/folders.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vantrel {

std::string ExecutablePath() {
#ifdef _WIN32
  char buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, n);
#else
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
#endif
}

std::string_view FileNameOf(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsFolderSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string FolderOf(std::string_view path, bool withSeparator) {
  std::string folder(path.substr(0, path.size() - FileNameOf(path).size()));
  if (withSeparator) {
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
