#pragma once
// Windows hands out names, paths and the command line as UTF-16. Inside, text stays bytes: paths
// and arguments are kept as UTF-8 and converted only where a Windows call takes or gives them.

#ifdef _WIN32

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// UTF-8 bytes as UTF-16. Bytes that are not UTF-8 (a path typed in the active code page) are
// read in the active code page instead, so no name is lost.
std::wstring WideFromUtf8(std::string_view text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The system's text for an error code (FormatMessageW), without its trailing line end; "Error N"
// when the system has no text for it.
std::string SystemErrorText(unsigned long error);

// The process's command line as the system holds it (GetCommandLineW), as UTF-8.
std::string WideCommandLine();

// The process's arguments split by the system's rules (CommandLineToArgvW), as UTF-8.
std::vector<std::string> WideArguments();

}  // namespace vantrel

#endif
