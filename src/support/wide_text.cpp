/*
 * Converts text between UTF-8 and the UTF-16 of Windows calls. Each conversion calls the system
 * twice, first to measure and then to fill a string of that size. Error texts, the command line
 * and its arguments leave through Utf8FromWide, and blocks the system allocates are freed with
 * LocalFree by a unique_ptr.
 */
#include "support/wide_text.h"

#ifdef _WIN32

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <memory>

#include "support/errors.h"

namespace vantrel {

namespace {

std::wstring ToWide(std::string_view text, UINT codePage, DWORD flags) {
  if (text.empty()) return {};
  const int size = CheckedNarrow<int>(text.size());
  const int wideSize = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (wideSize <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), wideSize);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  std::wstring wide = ToWide(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  // Text is not empty here, so an empty result means the strict UTF-8 reading failed. A lone byte
  // 0xE9, for example, sends the whole text through the active code page.
  if (wide.empty()) wide = ToWide(text, CP_ACP, 0);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = CheckedNarrow<int>(text.size());
  const int utf8Size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (utf8Size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), utf8Size, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A failed call leaves buffer null and length 0: nothing is freed and the result falls back to
  // the error number.
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
  std::wstring_view text(buffer, length);
  // The system's texts end with a line end (and some with blanks before it).
  while (!text.empty() && static_cast<unsigned>(text.back()) <= L' ') text.remove_suffix(1);
  if (text.empty()) return "Error " + std::to_string(error);
  return Utf8FromWide(text);
}

std::string WideCommandLine() { return Utf8FromWide(GetCommandLineW()); }

std::vector<std::string> WideArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // Pointers and strings lie in one block, so a single LocalFree releases them, after the loop has
  // converted the texts.
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> owned(arguments, &LocalFree);
  std::vector<std::string> utf8;
  for (int i = 0; arguments != nullptr && i < count; ++i) {
    utf8.push_back(Utf8FromWide(arguments[i]));
  }
  return utf8;
}

}  // namespace vantrel

#endif
