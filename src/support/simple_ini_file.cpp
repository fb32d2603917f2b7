#include "support/simple_ini_file.h"

#include "support/errors.h"
#include "support/folders.h"
#include "support/ini_document.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// The whole file parsed; an empty document for a file that is missing or cannot be read.
IniDocument ReadDocument(const std::string& fileName) {
  if (!FileExists(fileName)) return {};
  try {
    return IniDocument::FromBytes(ReadFileBytes(fileName));
  } catch (const FileOpenError&) {
    return {};
  }
}

}  // namespace

std::string MakeDefaultIniFileName(std::string_view currentDirectory,
                                   std::string_view executablePath) {
  std::string name(currentDirectory);
  if (name.empty() || !IsFolderSeparator(name.back())) name += kNativeSeparator;
  return name.append(WithoutExtensionOf(FileNameOf(executablePath))).append(".ini");
}

const std::string& DefaultIniFileName() {
  static const std::string name = [] {
    return MakeDefaultIniFileName(CurrentFolder(), ExecutablePath());
  }();
  return name;
}

TSimpleIniFile::TSimpleIniFile(const std::string& fileName)
    : iniFileName_(fileName.empty() ? DefaultIniFileName() : fileName) {}

const IniDocument& TSimpleIniFile::Document() const {
  if (!document_) document_ = ReadDocument(iniFileName_);
  return *document_;
}

std::string TSimpleIniFile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
  return std::string(Document().Find(section, key).value_or(defaultValue));
}

void TSimpleIniFile::ReadSectionValues(std::string_view section, StringList& target) const {
  target.Clear();
  std::string line;
  for (const IniEntry& entry : Document().SectionEntries(section)) {
    line.assign(entry.key);
    line += '=';
    line.append(entry.value);
    target.Add(line);
  }
}

}  // namespace vantrel
