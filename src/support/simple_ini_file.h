#pragma once
// Reading settings from INI files. Section and key names ignore case; a missing or unreadable
// file reads as empty, and ReadingNotes says why when the file is there. UTF-16 is decoded first.
// The parsing rules are IniDocument's. The file is read once, at the first read through an
// object, and every later read of that object uses those bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ini_document.h"
#include "support/string_list.h"
#include "support/text_file.h"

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

  // How the file's text was read (its encoding, where a NUL ended it).
  const TextFacts& Facts() const;
  // Why a file that is there was not read (a folder, a FIFO, one the system will not open, UTF-16
  // of an odd length); nothing when it was read or is not there at all.
  const std::optional<std::string>& Unread() const;
  // What the user must be told of the read, each line naming the file: why it was not read, or
  // where a NUL ended its text. Empty when the file was read whole or is not there.
  std::vector<std::string> ReadingNotes() const;

 private:
  struct Read {
    IniDocument Document;
    TextFacts Facts;
    std::optional<std::string> Unread;
  };
  const Read& Loaded() const;

  std::string iniFileName_;
  mutable std::optional<Read> read_;
};

// The reading notes of a file read as TSimpleIniFile reads it (see ReadingNotes), for a reader
// that has its facts and failure already.
std::vector<std::string> ReadingNotesOf(const std::string& file, const TextFacts& facts,
                                        const std::optional<std::string>& unread);

}  // namespace vantrel
