#pragma once
// Which units make up a project: the sources the project file lists in its [FILES] section,
// then the modules of the listing that none of them provides, looked up beside the units found
// so far. Nothing here reads a unit's content; the project analysis does.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/ini_document.h"
#include "support/string_list.h"

namespace vantrel {

// The unit extension: only these files are analysed.
inline constexpr std::string_view kUnitExtension = ".mpas";

// What the [FILES] section gives: its entries in index order, or the reason it cannot be used
// (then Files is empty and the modules alone name the units).
struct FilesSection {
  bool Usable = false;
  std::vector<std::string> Files;
  std::string Problem;  // empty when usable
  friend bool operator==(const FilesSection&, const FilesSection&) = default;
};

// Reads "Count" and "File0" ... "File<Count-1>" out of the section's "key=value" entries (key
// names ignore case; the first entry of a key counts). A missing, non-decimal or zero Count, or
// one naming an entry that is not there, makes the section unusable.
FilesSection ParseFilesSection(const StringList& sectionValues);

// The [FILES] section of the project file.
FilesSection ReadFilesSection(const std::string& projectFile);

// What the project file says about finding its units, read from the file once.
struct ProjectUnitSettings {
  FilesSection Files;
  // The [SEARCH_PATH] section's folders as written ("Count", "Path0" ... ; without a usable
  // Count, Path0, Path1, ... up to the first missing one), searched after the project's own.
  std::vector<std::string> SearchPaths;
};
ProjectUnitSettings ReadProjectUnitSettings(const std::string& projectFile);
// The same from the project file's document as a build read it.
ProjectUnitSettings ProjectUnitSettingsOf(const IniDocument& document);

// A unit's text for its "uses" clauses, given its path; none when it cannot be read (the
// analysis then says why). None given: each unit's file is read here.
using UnitText = std::function<std::optional<std::string>(const std::string& path)>;

// The folder listings that letter-case lookups take, each folder read once: a project of
// thousands of units would otherwise read a folder again for every name it misses.
class FolderListings {
 public:
  // The entry of folder whose name differs from name only in letter case; the first in byte
  // order when there are several.
  std::optional<std::string> Match(const std::string& folder, std::string_view name);

 private:
  // Folder -> upper-case name -> the first such name in byte order.
  std::map<std::string, std::map<std::string, std::string>> folders_;
};

// A path of the project file resolved on this platform.
struct ResolvedPath {
  std::string Path;          // the path as found, or as written (joined and normalised) if not
  bool Exists = false;       // something (a file, a folder, ...) is there
  bool CaseDiffers = false;  // found under a name that differs only in letter case
  friend bool operator==(const ResolvedPath&, const ResolvedPath&) = default;
};

// Resolves entry, written with "\" or "/" separators and possibly "..", against folder. Where a
// part of the path is missing, a name of that folder that differs only in letter case is taken
// (projects come from a file system that ignores case); among several, the first in byte order.
// listings: where to keep the folders read for that (none: each lookup reads them).
ResolvedPath ResolveProjectPath(const std::string& folder, std::string_view entry,
                                FolderListings* listings = nullptr);

// The names a source's "uses" clauses give, in order, each once (ASCII case ignored), with
// comments and strings skipped. The source's bytes as they are on disk.
std::vector<std::string> UsesOf(std::string_view source);

enum class UnitFoundBy : std::uint8_t { Files, Module, Uses };
enum class UnitKind : std::uint8_t { Program, Unit, Other, NoSource, NotFound };

std::string_view FoundByName(UnitFoundBy foundBy);  // "files" | "module" | "uses"
// For people: "[FILES]", "the module list", "a uses clause".
std::string_view FoundByText(UnitFoundBy foundBy);
std::string_view KindName(UnitKind kind);  // "program" | "unit" | "other" | "no source" | ...

struct ProjectUnit {
  std::string File;  // as [FILES] writes it, or "<module>.mpas"
  std::string Path;  // where it was found; empty when nothing was found
  UnitFoundBy FoundBy = UnitFoundBy::Files;
  // Unit until the analysis tells a program from a unit.
  UnitKind Kind = UnitKind::Unit;
  std::string Note;   // how it was found, when that needs saying
  std::string Error;  // why it is not analysed or its analysis failed; empty when none
  bool ToAnalyse = false;
  friend bool operator==(const ProjectUnit&, const ProjectUnit&) = default;
};

// The units of the project: [FILES] first, then the listing's modules that no unit found so
// far provides, in the module list's order, then the units that only a "uses" clause of a unit
// found so far names (a unit of constants compiles to no routine and so to no module). Modules
// and uses are looked up as "<name>.mpas" in the project's folder and the folders of the units
// found so far, then in the search paths. Pseudo-modules are skipped; a module whose name begins
// with "__" (the compiler's own libraries) is listed as having no source. A file that [FILES]
// names twice, by whatever paths (relative, absolute, "..", a link), is analysed once. A stop
// ends the search where it stands, with the units found until then.
std::vector<ProjectUnit> FindProjectUnits(const std::string& projectFile, const FilesSection& files,
                                          const std::vector<ModuleItem>& modules,
                                          const std::vector<std::string>& searchPaths = {},
                                          const std::stop_token& stop = {},
                                          const UnitText& unitText = {});

}  // namespace vantrel
