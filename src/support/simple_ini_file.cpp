/*
 * Serves settings from one INI file through a result that is loaded lazily and kept in the object.
 * Every reader goes through Loaded, which checks what the path is, reads and parses the file, and
 * stores document, facts and failure together. Failures reported as VantrelError become text for
 * ReadingNotes, so lookups then see an empty document and fall back to their defaults.
 */
#include "support/simple_ini_file.h"

#include "support/errors.h"
#include "support/folders.h"
#include "support/ini_document.h"
#include "support/text_file.h"

namespace vantrel {

std::vector<std::string> ReadingNotesOf(const std::string& file, const TextFacts& facts,
                                        const std::optional<std::string>& unread) {
  std::vector<std::string> notes;
  if (unread) notes.push_back(*unread);
  if (facts.Nul) notes.push_back(NulStopText(file, *facts.Nul));
  return notes;
}

std::string MakeDefaultIniFileName(std::string_view currentDirectory,
                                   std::string_view executablePath) {
  std::string name(currentDirectory);
  // A directory that already ends in a separator, such as a root, gets no second one; an empty
  // directory yields a name that starts with one.
  if (name.empty() || !IsFolderSeparator(name.back())) name += kNativeSeparator;
  return name.append(WithoutExtensionOf(FileNameOf(executablePath))).append(".ini");
}

const std::string& DefaultIniFileName() {
  // Initialised once, so a later change of the current directory does not alter the name.
  static const std::string name = [] {
    return MakeDefaultIniFileName(CurrentFolder(), ExecutablePath());
  }();
  return name;
}

TSimpleIniFile::TSimpleIniFile(const std::string& fileName)
    : iniFileName_(fileName.empty() ? DefaultIniFileName() : fileName) {}

// The whole file parsed; an empty document for a file that is missing or cannot be read, with
// the reason when something is there.
const TSimpleIniFile::Read& TSimpleIniFile::Loaded() const {
  // A failed or missing read is kept as well: a file created afterwards is not seen through this
  // object.
  if (read_) return *read_;
  Read read;
  if (const std::optional<std::string> notAFile = NotAFileMessage(iniFileName_)) {
    // A folder or a FIFO is never opened: a FIFO's writer could hold the read forever.
    read.Unread = notAFile;
  } else if (FileExists(iniFileName_)) {
    try {
      TextFileBytes text = ReadTextFile(iniFileName_);
      read.Facts = text.facts;
      read.Document = IniDocument::FromBytes(std::move(text.text));
    } catch (const VantrelError& failure) {
      read.Unread = failure.what();
    }
  }
  read_ = std::move(read);
  return *read_;
}

const IniDocument& TSimpleIniFile::Document() const { return Loaded().Document; }

const TextFacts& TSimpleIniFile::Facts() const { return Loaded().Facts; }

const std::optional<std::string>& TSimpleIniFile::Unread() const { return Loaded().Unread; }

std::vector<std::string> TSimpleIniFile::ReadingNotes() const {
  return ReadingNotesOf(iniFileName_, Facts(), Unread());
}

std::string TSimpleIniFile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
  // Copied into a string, since the found value only views the document's bytes. A key present
  // with an empty value gives empty text, not the default.
  return std::string(Document().Find(section, key).value_or(defaultValue));
}

void TSimpleIniFile::ReadSectionValues(std::string_view section, StringList& target) const {
  target.Clear();
  std::string line;
  for (const IniEntry& entry : Document().SectionEntries(section)) {
    // One buffer serves all entries: target was cleared and has no loaded text, so Add copies the
    // line instead of viewing it.
    line.assign(entry.key);
    line += '=';
    line.append(entry.value);
    target.Add(line);
  }
}

}  // namespace vantrel
