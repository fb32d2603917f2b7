#include "support/simple_ini_file.h"

#include <ini.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "support/folders.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
};

int CollectEntry(void* user, const char* section, const char* name, const char* value) {
  auto* entries = static_cast<std::vector<IniEntry>*>(user);
  if (name != nullptr) entries->push_back({section, name, value != nullptr ? value : ""});
  return 1;
}

// Every entry of the file in file order; nothing for a file that cannot be read.
std::vector<IniEntry> ReadEntries(const std::string& fileName) {
  std::vector<IniEntry> entries;
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return entries;
  ini_parse(fileName.c_str(), CollectEntry, &entries);
  return entries;
}

std::optional<std::string> FindValue(const std::vector<IniEntry>& entries, std::string_view section,
                                     std::string_view key) {
  for (const IniEntry& e : entries) {
    if (EqualsUpper(e.section, section) && EqualsUpper(e.key, key)) return e.value;
  }
  return std::nullopt;
}

}  // namespace

std::string MakeDefaultIniFileName(std::string_view currentDirectory,
                                   std::string_view executablePath) {
  std::string name(currentDirectory);
  if (name.empty() || !IsFolderSeparator(name.back())) name += kNativeSeparator;
  std::string exe(FileNameOf(executablePath));
  const std::size_t dot = exe.rfind('.');
  if (dot != std::string::npos) exe.erase(dot);
  return name + exe + ".ini";
}

const std::string& DefaultIniFileName() {
  static const std::string name = [] {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    return MakeDefaultIniFileName(ec ? std::string() : cwd.string(), ExecutablePath());
  }();
  return name;
}

TSimpleIniFile::TSimpleIniFile(const std::string& fileName)
    : iniFileName_(fileName.empty() ? DefaultIniFileName() : fileName) {}

std::string TSimpleIniFile::ReadString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
  const auto value = FindValue(ReadEntries(iniFileName_), section, key);
  return value ? *value : std::string(defaultValue);
}

void TSimpleIniFile::ReadSectionValues(std::string_view section, StringList& target) const {
  target.Clear();
  const auto entries = ReadEntries(iniFileName_);
  for (const IniEntry& e : entries) {
    if (!EqualsUpper(e.section, section)) continue;
    // A repeated key reads the first value, as a lookup by key does.
    target.Add(e.key + "=" + FindValue(entries, section, e.key).value_or(""));
  }
}

}  // namespace vantrel
