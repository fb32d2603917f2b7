#pragma once
// The system's reasons that file-open failures quote, as this platform words them.

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "support/wide_text.h"
#endif

namespace vantrel::testing {

inline std::string MissingFileReason() {
#ifdef _WIN32
  return SystemErrorText(ERROR_FILE_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

// A file in a folder that does not exist.
inline std::string MissingFolderReason() {
#ifdef _WIN32
  return SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
  return "No such file or directory";
#endif
}

}  // namespace vantrel::testing
