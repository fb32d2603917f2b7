#pragma once
// Reading settings from INI files. Section and key names ignore case; a missing or unreadable
// file reads as empty. The parsing rules are IniDocument's. The file is read once, at the first
// read through an object, and every later read of that object uses those bytes.

#include <optional>
#include <string>
#include <string_view>

#include "support/ini_document.h"
#include "support/string_list.h"

namespace vantrel {

// The current directory at start-up, a separator, and the executable's name with ".ini" in
// place of its extension. Computed on first use; the program fixes it at start-up.
const std::string& DefaultIniFileName();

// Computes the default name from the given current directory and executable path.
std::string MakeDefaultIniFileName(std::string_view currentDirectory,
                                   std::string_view executablePath);

class TSimpleIniFile {
 public:
  // An empty name reads DefaultIniFileName() instead.
  explicit TSimpleIniFile(const std::string& fileName);

  const std::string& IniFileName() const { return iniFileName_; }

  // The value of key in section, or defaultValue when the file, section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // Empties target, then adds "key=value" for every entry of the section in file order.
  void ReadSectionValues(std::string_view section, StringList& target) const;

  // The whole file parsed; empty when it is missing or cannot be read.
  const IniDocument& Document() const;

 private:
  std::string iniFileName_;
  mutable std::optional<IniDocument> document_;
};

}  // namespace vantrel
