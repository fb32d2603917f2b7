#pragma once
// Which units make up a project: the sources the project file lists in its [FILES] section,
// then the modules of the listing that none of them provides, looked up beside the units found
// so far. Nothing here reads a unit's content; the project analysis does.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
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
ResolvedPath ResolveProjectPath(const std::string& folder, std::string_view entry);

enum class UnitFoundBy : std::uint8_t { Files, Module };
enum class UnitKind : std::uint8_t { Program, Unit, Other, NoSource, NotFound };

std::string_view FoundByName(UnitFoundBy foundBy);  // "files" | "module"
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
// far provides, in the module list's order. Pseudo-modules are skipped; a module whose name
// begins with "__" (the compiler's own libraries) is listed as having no source.
std::vector<ProjectUnit> FindProjectUnits(const std::string& projectFile, const FilesSection& files,
                                          const std::vector<ModuleItem>& modules);

}  // namespace vantrel
