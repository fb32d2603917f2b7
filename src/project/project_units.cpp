/*
 * Turns the project file's list of files and the listing's module names into one ordered list of
 * units, each with a path, a note or an error. ParseFilesSection yields either a complete list or
 * a reason, and FindProjectUnits feeds both sources into a UnitFinder. The finder carries state
 * from one unit to the next: names already accounted for, folders to search and paths already
 * listed. That makes the order of calls matter, since listed files must be added before modules.
 * ResolveProjectPath does the disk lookups for both, going through a path part by part when the
 * spelling as written is not there.
 */
#include "project/project_units.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "source/unit_routines.h"
#include "support/folders.h"
#include "support/simple_ini_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// The value of the first entry whose key equals key, ignoring case.
std::optional<std::string_view> ValueOf(const StringList& entries, std::string_view key) {
  for (std::string_view entry : entries) {
    const std::size_t equals = entry.find('=');
    // A line without "=" can be no key, so it is passed over rather than ending the search.
    if (equals == std::string::npos) continue;
    if (EqualsIgnoringCaseLatin1(TrimView(std::string_view(entry).substr(0, equals)), key)) {
      // Only the first "=" splits, so "File0=a=b.mpas" gives "a=b.mpas". The result is a view into
      // the entries, not a copy.
      return TrimView(std::string_view(entry).substr(equals + 1));
    }
  }
  return std::nullopt;
}

// A count of entries: decimal digits only, no sign, within 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Too large a number is refused rather than wrapped: "4294967296" is all digits but sets the
  // error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Starts from a fresh section, so entries gathered before the problem was met are never handed
// out.
FilesSection Unusable(std::string problem) {
  FilesSection section;
  section.Problem = std::move(problem);
  return section;
}

// Looks at a link itself, not at its target, so a dangling link counts as existing. A path that
// cannot be queried counts as absent.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

// The entry of folder whose name differs from name only in letter case; the first in byte
// order when there are several.
std::optional<fs::path> CaseInsensitiveMatch(const fs::path& folder, const std::string& name) {
  std::error_code error;
  // An empty folder means the current one, but an empty path cannot be iterated. The result below
  // is still joined to the folder as given, so no "./" appears in it.
  const fs::path scanned = folder.empty() ? fs::path(".") : folder;
  fs::directory_iterator it(scanned, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string candidate = it->path().filename().string();
    // Directory iteration has no specified order; taking the smallest name makes the choice the
    // same on each run.
    if (EqualsIgnoringCaseLatin1(candidate, name) &&
        (!best || CompareBytes(candidate, *best) < 0)) {
      best = candidate;
    }
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

// The last dot decides: "Main.bak.mpas" is a unit source, "Main.mpas.bak" is not.
bool HasUnitExtension(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos &&
         EqualsIgnoringCaseLatin1(name.substr(dot), kUnitExtension);
}

bool IsPseudoModule(std::string_view name) {
  for (const char* pseudo : {kUnknownModule, kGlobalModule, kAllModule, kAllWithoutUnknownModule}) {
    if (name == pseudo) return true;
  }
  // An empty name is skipped as well; it would otherwise be looked up as ".mpas".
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
  // The project's folder goes in first and stays at the front: AddListed resolves against it, and
  // AddModule searches it before the others.
  explicit UnitFinder(std::string projectFolder) { AddFolder(std::move(projectFolder)); }

  void AddListed(std::string_view entry, std::size_t index) {
    ProjectUnit unit;
    unit.File = std::string(entry);
    unit.FoundBy = UnitFoundBy::Files;
    // Recorded before the file is looked for, so a listed file that is missing still accounts for
    // its module and AddModule does not report it a second time.
    provided_.push_back(UnitBaseNameOf(entry));
    const ResolvedPath resolved = ResolveProjectPath(folders_.front(), entry);
    if (!resolved.Exists) {
      unit.Kind = UnitKind::NotFound;
      unit.Error = Quoted(resolved.Path) + " does not exist";
      units_.push_back(std::move(unit));
      return;
    }
    unit.Path = resolved.Path;
    if (resolved.CaseDiffers) AddNote(unit.Note, CaseNote(resolved.Path));
    if (!HasUnitExtension(resolved.Path)) {
      unit.Kind = UnitKind::Other;
      AddNote(unit.Note, "not a unit source: not analysed");
    } else if (const auto earlier = Earlier(resolved.Path)) {
      unit.Kind = UnitKind::Other;
      AddNote(unit.Note, "the same file as File" + std::to_string(*earlier) + ": analysed once");
    } else {
      unit.ToAnalyse = true;
      provided_.push_back(UnitBaseNameOf(resolved.Path));
      AddFolder(FolderOf(resolved.Path, false));
    }
    // Repeats are recorded too, but Earlier returns the first match: if File0, File2 and File3 are
    // one file, both later notes name File0.
    paths_.emplace_back(resolved.Path, index);
    units_.push_back(std::move(unit));
  }

  void AddModule(const std::string& module, const std::string& filesProblem) {
    if (IsPseudoModule(module) || IsProvided(module)) return;
    // A module named twice in the list, or found nowhere, still gives one entry.
    provided_.push_back(module);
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
    // Folders are tried in the order they were added and the first hit wins. A hit may add its own
    // folder, which widens the search for the modules after it, so the order of the module list
    // can affect what is found.
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      const ResolvedPath resolved = ResolveProjectPath(folders_[i], unit.File);
      if (!resolved.Exists) continue;
      unit.Path = resolved.Path;
      unit.ToAnalyse = true;
      if (resolved.CaseDiffers) AddNote(unit.Note, CaseNote(resolved.Path));
      AddFolder(FolderOf(resolved.Path, false));
      units_.push_back(std::move(unit));
      return;
    }
    unit.Kind = UnitKind::NotFound;
    unit.Error = "no " + Quoted(unit.File) + " in the project's folder or a unit's folder";
    units_.push_back(std::move(unit));
  }

  // Moves the list out, so call it once, after the last unit was added.
  std::vector<ProjectUnit> Take() { return std::move(units_); }

 private:
  static std::string CaseNote(const std::string& path) {
    return "found as " + Quoted(FileNameOf(path)) + " (the letter case differs)";
  }

  void AddFolder(std::string folder) {
    // Compares spellings without touching the disk: "src/../src" and "src" are one folder, while a
    // link to it remains a separate one.
    const std::string key = fs::path(folder).lexically_normal().string();
    for (const std::string& known : folders_) {
      if (fs::path(known).lexically_normal().string() == key) return;
    }
    folders_.push_back(std::move(folder));
  }

  bool IsProvided(std::string_view module) const {
    return std::any_of(provided_.begin(), provided_.end(),
                       [&](const std::string& name) { return EqualsUpper(name, module); });
  }

  std::optional<std::size_t> Earlier(const std::string& path) const {
    for (const auto& [known, index] : paths_) {
      if (known == path) return index;
    }
    return std::nullopt;
  }

  std::vector<std::string> folders_;
  std::vector<std::string> provided_;
  std::vector<std::pair<std::string, std::size_t>> paths_;
  std::vector<ProjectUnit> units_;
};

}  // namespace

FilesSection ParseFilesSection(const StringList& sectionValues) {
  const std::optional<std::string_view> countText = ValueOf(sectionValues, "Count");
  if (!countText) {
    return Unusable(sectionValues.Empty() ? "the project file has no [FILES] section"
                                          : "the [FILES] section has no Count");
  }
  const std::optional<std::uint32_t> count = ParseCount(*countText);
  if (!count) return Unusable("the [FILES] section's Count is not a number");
  if (*count == 0) return Unusable("the [FILES] section's Count is 0");
  // Every entry must be there, so a Count far beyond the section's size fails at once.
  if (*count > sectionValues.Count()) {
    return Unusable("the [FILES] section's Count is more than its entries");
  }
  FilesSection section;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::string_view> file = ValueOf(sectionValues, "File" + std::to_string(i));
    // The bound above also counts the Count entry itself. With Count=3, File0 and File1 there are
    // three entries, so the bound passes and the gap shows here, at File2.
    if (!file) {
      return Unusable("the [FILES] section has no File" + std::to_string(i) + " of its Count " +
                      std::to_string(*count));
    }
    section.Files.emplace_back(*file);
  }
  section.Usable = true;
  return section;
}

FilesSection ReadFilesSection(const std::string& projectFile) {
  StringList entries;
  TSimpleIniFile(projectFile).ReadSectionValues("FILES", entries);
  return ParseFilesSection(entries);
}

ResolvedPath ResolveProjectPath(const std::string& folder, std::string_view entry) {
  std::string written(entry);
  std::replace(written.begin(), written.end(), '\\', '/');
  // An absolute entry replaces the folder. Otherwise "proj" and "..\Lib\A.mpas" become
  // "Lib/A.mpas", without asking whether "proj" exists.
  const fs::path joined = (fs::path(folder) / fs::path(written)).lexically_normal();
  ResolvedPath result;
  result.Path = joined.string();
  if (Exists(joined)) {
    result.Exists = true;
    return result;
  }
  // Part by part: each missing part may exist in another letter case.
  fs::path current = joined.root_path();
  bool caseDiffers = false;
  for (const fs::path& part : joined.relative_path()) {
    fs::path next = current / part;
    // If the disk holds "Lib/Main.mpas" and the entry says "lib/main.mpas", "lib" becomes "Lib"
    // first, and "main.mpas" is then matched inside "Lib". Parts that exist as written are kept.
    if (!Exists(next) && part != ".." && part != ".") {
      const std::optional<fs::path> match = CaseInsensitiveMatch(current, part.string());
      // The result still holds the joined path as written, which AddListed quotes in its error.
      if (!match) return result;
      next = *match;
      caseDiffers = true;
    }
    current = std::move(next);
  }
  result.Path = current.string();
  result.Exists = Exists(current);
  result.CaseDiffers = caseDiffers;
  return result;
}

std::string_view FoundByName(UnitFoundBy foundBy) {
  return foundBy == UnitFoundBy::Files ? "files" : "module";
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
  // NotFound and a value outside the enum both end here.
  return "not found";
}

std::vector<ProjectUnit> FindProjectUnits(const std::string& projectFile, const FilesSection& files,
                                          const std::vector<ModuleItem>& modules) {
  UnitFinder finder(FolderOf(projectFile, false));
  // The position in Files is the number in the entry's "File<n>" key, which the note on a repeated
  // file quotes.
  for (std::size_t i = 0; i < files.Files.size(); ++i) finder.AddListed(files.Files[i], i);
  // With an unusable section Files is empty, so the loop above adds nothing and the reason goes
  // into the notes of the units sought through modules.
  const std::string filesProblem =
      files.Usable ? std::string() : files.Problem + ": found through the module list";
  for (const ModuleItem& module : modules) finder.AddModule(module.Name, filesProblem);
  return finder.Take();
}

}  // namespace vantrel
