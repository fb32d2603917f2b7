#include "reading/project_units.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "source/unit_routines.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/ini_document.h"
#include "support/name_table.h"
#include "support/simple_ini_file.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// A section's "key=value" entries by upper-case key, the first entry of each key kept: one
// pass, so that looking up Count and each of tens of thousands of File<n> stays linear.
class EntryValues {
 public:
  // The section as read from the parsed file: its own index answers, with nothing built again.
  EntryValues(const IniDocument& document, std::string_view section)
      : document_(&document),
        section_(document.FindSection(section)),
        count_(section_ == nullptr ? 0 : section_->entries.size()) {}

  // The section as "key=value" lines.
  explicit EntryValues(const StringList& entries) : count_(entries.Count()) {
    values_.reserve(entries.Count());
    for (std::string_view entry : entries) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos) continue;
      values_.try_emplace(TrimView(entry.substr(0, equals)), TrimView(entry.substr(equals + 1)));
    }
  }
  // The value of the first entry whose key equals key, ignoring case.
  std::optional<std::string_view> Find(std::string_view key) const {
    if (document_ != nullptr) {
      const IniEntry* entry = section_ == nullptr ? nullptr : document_->FindEntry(*section_, key);
      if (entry == nullptr) return std::nullopt;
      return entry->value;
    }
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  // The section's entries, repeated keys counted each time.
  std::size_t Count() const { return count_; }

 private:
  const IniDocument* document_ = nullptr;
  const IniSection* section_ = nullptr;
  std::size_t count_;
  // Keys and values view the entries, which outlive this index; keys compare as UpperCase does.
  NameViewMap<std::string_view, UpperFold> values_;
};

// A count of entries: decimal digits only, no sign, within 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

FilesSection Unusable(std::string problem) {
  FilesSection section;
  section.Problem = std::move(problem);
  return section;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

// The name's form for letter-case lookups: Latin-1 letters folded as the name comparison folds
// them.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldCaseLatin1(static_cast<unsigned char>(c)));
  return folded;
}

// What identifies a file whatever path names it: device and inode (a link, "..", a relative or
// absolute path all lead there); on Windows its canonical path in upper case. Nothing when the
// file cannot be asked.
std::optional<std::string> FileIdentity(const std::string& path) {
#ifdef _WIN32
  std::error_code error;
  const fs::path canonical = fs::canonical(fs::path(path), error);
  if (error) return std::nullopt;
  return UpperCase(canonical.string());
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
#endif
}

bool HasUnitExtension(std::string_view path) {
  return EqualsIgnoringCaseLatin1(ExtensionOf(path), kUnitExtension);
}

bool IsPseudoModule(std::string_view name) {
  for (const char* pseudo : {kUnknownModule, kGlobalModule, kAllModule, kAllWithoutUnknownModule}) {
    if (name == pseudo) return true;
  }
  return name.empty();
}

// Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "\"" + std::string.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

void AddNote(std::string& note, std::string_view text) {
  if (!note.empty()) note += "; ";
  note += text;
}

// Finding units and the folders to look in for the modules.
class UnitFinder {
 public:
  UnitFinder(std::string projectFolder, const std::vector<std::string>& searchPaths,
             const std::stop_token& stop, const UnitText& unitText)
      : stop_(stop), unitText_(unitText) {
    AddFolder(projectFolder);
    roots_.push_back(AbsoluteNormal(projectFolder));
    for (const std::string& entry : searchPaths) {
      if (TrimView(entry).empty()) continue;
      const ResolvedPath resolved = ResolveProjectPath(projectFolder, TrimView(entry), &listings_);
      if (resolved.Exists) {
        searchFolders_.push_back(resolved.Path);
        roots_.push_back(AbsoluteNormal(resolved.Path));
      }
    }
  }

  bool Stopped() const { return stop_.stop_requested(); }

  void AddListed(std::string_view entry, std::size_t index) {
    ProjectUnit unit;
    unit.File = std::string(entry);
    unit.FoundBy = UnitFoundBy::Files;
    Provide(UnitBaseNameOf(entry));
    const ResolvedPath resolved = ResolveProjectPath(folders_.front(), entry, &listings_);
    if (!resolved.Exists) {
      unit.Kind = UnitKind::NotFound;
      unit.Error = Quoted(resolved.Path) + " does not exist";
      units_.push_back(std::move(unit));
      return;
    }
    unit.Path = resolved.Path;
    if (resolved.CaseDiffers) AddNote(unit.Note, CaseNote(resolved.Path));
    const std::optional<std::string> identity = FileIdentity(resolved.Path);
    const auto earlier = identity ? listed_.find(*identity) : listed_.end();
    if (!HasUnitExtension(resolved.Path)) {
      unit.Kind = UnitKind::Other;
      AddNote(unit.Note, "not a unit source: not analysed");
    } else if (earlier != listed_.end()) {
      unit.Kind = UnitKind::Other;
      AddNote(unit.Note,
              "the same file as File" + std::to_string(earlier->second) + ": analysed once");
    } else {
      Take(unit, resolved.Path);
      // The project names this folder itself: the modules beside its units are looked up there.
      roots_.push_back(AbsoluteNormal(FolderOf(resolved.Path, false)));
    }
    if (identity) listed_.try_emplace(*identity, index);
    units_.push_back(std::move(unit));
  }

  void AddModule(std::string_view written, const std::string& filesProblem) {
    // A module is the base name of its source ("/" and "\\" both separate folders): the module
    // list never names a file outside the project's folders and search paths.
    const std::size_t separator = written.find_last_of("/\\");
    const std::string module(separator == std::string_view::npos ? written
                                                                 : written.substr(separator + 1));
    if (module.empty() || module == "." || module == "..") return;
    if (IsPseudoModule(module) || IsProvided(module)) return;
    Provide(module);
    ProjectUnit unit;
    unit.FoundBy = UnitFoundBy::Module;
    if (module.starts_with("__")) {
      unit.File = module;
      unit.Kind = UnitKind::NoSource;
      unit.Note = "a library of the compiler";
      units_.push_back(std::move(unit));
      return;
    }
    unit.File = module + std::string(kUnitExtension);
    if (!filesProblem.empty()) AddNote(unit.Note, filesProblem);
    if (!Look(unit)) {
      unit.Kind = UnitKind::NotFound;
      unit.Error = "no " + Quoted(unit.File) + " in the project's folder" +
                   (searchFolders_.empty() ? " or a unit's folder"
                                           : ", a unit's folder or the search paths");
    }
    units_.push_back(std::move(unit));
  }

  // The units that the uses clauses of the units found so far name, and those that theirs name
  // in turn; only those found on disk are listed (the others are the compiler's libraries).
  void AddUsed() {
    for (std::size_t next = 0; next < units_.size() && !Stopped(); ++next) {
      if (!units_[next].ToAnalyse) continue;
      std::optional<std::string> source;
      if (unitText_) {
        source = unitText_(units_[next].Path);
      } else {
        try {
          source = ReadTextFile(units_[next].Path).text;
        } catch (const VantrelError&) {
        }
      }
      if (!source) continue;  // the analysis reports why it cannot be read
      for (const std::string& name : UsesOf(*source)) {
        if (IsProvided(name)) continue;
        ProjectUnit unit;
        unit.FoundBy = UnitFoundBy::Uses;
        unit.File = name + std::string(kUnitExtension);
        if (!Look(unit)) continue;
        Provide(name);
        AddNote(unit.Note, "named by the uses clause of " + Quoted(units_[next].File));
        units_.push_back(std::move(unit));
      }
    }
  }

  std::vector<ProjectUnit> Take() { return std::move(units_); }

 private:
  static std::string CaseNote(const std::string& path) {
    return "found as " + Quoted(FileNameOf(path)) + " (the letter case differs)";
  }

  // unit.File looked up in the project's and the units' folders, then the search paths; the
  // unit takes what is found. Only a file in the folder tree of the project, of a search path
  // or of a unit [FILES] lists is taken: nothing else on the disk is the project's.
  bool Look(ProjectUnit& unit) {
    if (unit.File.find_first_of("/\\") != std::string::npos) return false;
    for (const std::vector<std::string>* list : {&folders_, &searchFolders_}) {
      // Indexed: a unit found adds its folder to folders_ while this runs.
      for (std::size_t i = 0; i < list->size(); ++i) {
        const ResolvedPath resolved = ResolveProjectPath((*list)[i], unit.File, &listings_);
        if (!resolved.Exists || !InsideRoots(resolved.Path)) continue;
        if (resolved.CaseDiffers) AddNote(unit.Note, CaseNote(resolved.Path));
        Take(unit, resolved.Path);
        return true;
      }
    }
    return false;
  }

  void Take(ProjectUnit& unit, const std::string& path) {
    unit.Path = path;
    unit.ToAnalyse = true;
    Provide(UnitBaseNameOf(path));
    AddFolder(FolderOf(path, false));
  }

  void AddFolder(const std::string& folder) {
    if (knownFolders_.insert(fs::path(folder).lexically_normal().string()).second) {
      folders_.push_back(folder);
    }
  }

  static fs::path AbsoluteNormal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path.empty() ? std::string(".") : path), error);
    if (error) absolute = fs::path(path);
    return absolute.lexically_normal();
  }

  // The path lies in one of the roots' trees (compared as written, once made absolute and
  // normalised).
  bool InsideRoots(const std::string& path) const {
    const fs::path file = AbsoluteNormal(path);
    for (const fs::path& root : roots_) {
      const fs::path relative = file.lexically_relative(root);
      if (!relative.empty() && *relative.begin() != ".." && relative != ".") return true;
    }
    return false;
  }

  void Provide(std::string_view name) { provided_.insert(UpperCase(name)); }
  bool IsProvided(std::string_view name) const { return provided_.contains(UpperCase(name)); }

  std::stop_token stop_;
  const UnitText& unitText_;
  std::vector<std::string> folders_;
  std::unordered_set<std::string> knownFolders_;  // folders_, lexically normalised
  std::vector<std::string> searchFolders_;
  // The project's folder, the search paths and the folders of [FILES]'s units, absolute.
  std::vector<fs::path> roots_;
  std::unordered_set<std::string> provided_;             // upper case
  std::unordered_map<std::string, std::size_t> listed_;  // file identity -> [FILES] index
  FolderListings listings_;
  std::vector<ProjectUnit> units_;
};

// The section's indexed entries: Count and <prefix>0 ... <prefix><Count-1>.
struct Indexed {
  std::vector<std::string> Values;
  std::string Problem;  // empty when usable
};

Indexed ReadIndexed(const EntryValues& values, bool sectionEmpty, std::string_view section,
                    std::string_view prefix) {
  const std::string name = "the [" + std::string(section) + "] section";
  const std::optional<std::string_view> countText = values.Find("Count");
  if (!countText) {
    return {{},
            sectionEmpty ? "the project file has no [" + std::string(section) + "] section"
                         : name + " has no Count"};
  }
  const std::optional<std::uint32_t> count = ParseCount(*countText);
  if (!count) return {{}, name + "'s Count is not a number"};
  if (*count == 0) return {{}, name + "'s Count is 0"};
  // Every entry must be there, so a Count far beyond the section's size fails at once.
  if (*count > values.Count()) return {{}, name + "'s Count is more than its entries"};
  Indexed indexed;
  indexed.Values.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::string key = std::string(prefix) + std::to_string(i);
    const std::optional<std::string_view> value = values.Find(key);
    if (!value) {
      return {{}, name + " has no " + key + " of its Count " + std::to_string(*count)};
    }
    indexed.Values.emplace_back(*value);
  }
  return indexed;
}

FilesSection FilesFrom(const EntryValues& values) {
  const Indexed files = ReadIndexed(values, values.Count() == 0, "FILES", "File");
  if (!files.Problem.empty()) return Unusable(files.Problem);
  FilesSection section;
  section.Files = files.Values;
  section.Usable = true;
  return section;
}

}  // namespace

std::optional<std::string> FolderListings::Match(const std::string& folder, std::string_view name) {
  auto [listing, added] = folders_.try_emplace(folder);
  if (added) {
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::string candidate = it->path().filename().string();
      auto [slot, first] = listing->second.try_emplace(FoldedName(candidate), candidate);
      if (!first && CompareBytes(candidate, slot->second) < 0) slot->second = std::move(candidate);
    }
  }
  const auto found = listing->second.find(FoldedName(name));
  if (found == listing->second.end()) return std::nullopt;
  return found->second;
}

FilesSection ParseFilesSection(const StringList& sectionValues) {
  return FilesFrom(EntryValues(sectionValues));
}

FilesSection ReadFilesSection(const std::string& projectFile) {
  return ReadProjectUnitSettings(projectFile).Files;
}

ProjectUnitSettings ReadProjectUnitSettings(const std::string& projectFile) {
  // One read of the project file for both sections.
  const TSimpleIniFile ini(projectFile);
  return ProjectUnitSettingsOf(ini.Document());
}

ProjectUnitSettings ProjectUnitSettingsOf(const IniDocument& document) {
  ProjectUnitSettings settings;
  settings.Files = FilesFrom(EntryValues(document, "FILES"));
  const EntryValues paths(document, "SEARCH_PATH");
  Indexed indexed = ReadIndexed(paths, paths.Count() == 0, "SEARCH_PATH", "Path");
  if (indexed.Problem.empty()) {
    settings.SearchPaths = std::move(indexed.Values);
  } else {
    // Without a usable Count: the paths up to the first gap.
    for (std::size_t i = 0; i < paths.Count(); ++i) {
      const std::optional<std::string_view> path = paths.Find("Path" + std::to_string(i));
      if (!path) break;
      settings.SearchPaths.emplace_back(*path);
    }
  }
  return settings;
}

ResolvedPath ResolveProjectPath(const std::string& folder, std::string_view entry,
                                FolderListings* listings) {
  std::string written(entry);
  std::replace(written.begin(), written.end(), '\\', '/');
  const fs::path joined = (fs::path(folder) / fs::path(written)).lexically_normal();
  ResolvedPath result;
  result.Path = joined.string();
  if (Exists(joined)) {
    result.Exists = true;
    return result;
  }
  FolderListings own;
  FolderListings& folders = listings != nullptr ? *listings : own;
  // Part by part: each missing part may exist in another letter case.
  fs::path current = joined.root_path();
  bool caseDiffers = false;
  for (const fs::path& part : joined.relative_path()) {
    fs::path next = current / part;
    if (!Exists(next) && part != ".." && part != ".") {
      const std::optional<std::string> match = folders.Match(current.string(), part.string());
      if (!match) return result;
      next = current / *match;
      caseDiffers = true;
    }
    current = std::move(next);
  }
  result.Path = current.string();
  result.Exists = Exists(current);
  result.CaseDiffers = caseDiffers;
  return result;
}

std::vector<std::string> UsesOf(std::string_view source) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  // Comments ({ }, (* *), //) and strings ('...') are skipped; "uses" starts a clause that runs
  // to the next ";", its names separated by commas.
  enum class Mode { Code, Clause } mode = Mode::Code;
  const auto isWordChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  std::size_t i = 0;
  const std::size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (c == '{') {
      const std::size_t end = source.find('}', i + 1);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == '(' && i + 1 < n && source[i + 1] == '*') {
      const std::size_t end = source.find("*)", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '/' && i + 1 < n && source[i + 1] == '/') {
      const std::size_t end = source.find_first_of("\r\n", i + 2);
      i = end == std::string_view::npos ? n : end;
    } else if (c == '\'') {
      const std::size_t end = source.find('\'', i + 1);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == ';') {
      mode = Mode::Code;
      ++i;
    } else if (isWordChar(c) && !(c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < n && (isWordChar(source[end]) || (mode == Mode::Clause && source[end] == '.'))) {
        ++end;
      }
      const std::string_view word = source.substr(i, end - i);
      if (mode == Mode::Clause) {
        if (seen.insert(UpperCase(word)).second) names.emplace_back(word);
      } else if (EqualsUpper(word, "USES")) {
        mode = Mode::Clause;
      }
      i = end;
    } else {
      // Anything else, a number's digits among it, is no name.
      ++i;
      while (i < n && c >= '0' && c <= '9' && isWordChar(source[i])) ++i;
    }
  }
  return names;
}

std::string_view FoundByName(UnitFoundBy foundBy) {
  switch (foundBy) {
    case UnitFoundBy::Files:
      return "files";
    case UnitFoundBy::Module:
      return "module";
    case UnitFoundBy::Uses:
      break;
  }
  return "uses";
}

std::string_view FoundByText(UnitFoundBy foundBy) {
  switch (foundBy) {
    case UnitFoundBy::Files:
      return "[FILES]";
    case UnitFoundBy::Module:
      return "the module list";
    case UnitFoundBy::Uses:
      break;
  }
  return "a uses clause";
}

std::string_view KindName(UnitKind kind) {
  switch (kind) {
    case UnitKind::Program:
      return "program";
    case UnitKind::Unit:
      return "unit";
    case UnitKind::Other:
      return "other";
    case UnitKind::NoSource:
      return "no source";
    case UnitKind::NotFound:
      break;
  }
  return "not found";
}

std::vector<ProjectUnit> FindProjectUnits(const std::string& projectFile, const FilesSection& files,
                                          const std::vector<ModuleItem>& modules,
                                          const std::vector<std::string>& searchPaths,
                                          const std::stop_token& stop, const UnitText& unitText) {
  UnitFinder finder(FolderOf(projectFile, false), searchPaths, stop, unitText);
  for (std::size_t i = 0; i < files.Files.size() && !finder.Stopped(); ++i) {
    finder.AddListed(files.Files[i], i);
  }
  const std::string filesProblem =
      files.Usable ? std::string() : files.Problem + ": found through the module list";
  for (std::size_t i = 0; i < modules.size() && !finder.Stopped(); ++i) {
    finder.AddModule(modules[i].Name, filesProblem);
  }
  finder.AddUsed();
  return finder.Take();
}

}  // namespace vantrel
