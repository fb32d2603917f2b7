#pragma once
// vantrel-report --diff OLD NEW: what changed in RAM, ROM and stack depth between two builds of
// one project. Each side is a listing (its project and caller table beside it) or a JSON report
// written earlier with --calls --memory (project/build_snapshot.h reads either); the comparison
// is project/build_diff.h's, and this draws it as text, JSON or HTML.

#include <iosfwd>
#include <string>
#include <vector>

namespace vantrel {

struct DiffOptions {
  std::string oldFile, newFile;
  std::string format = "text";
  std::vector<std::string> failIfGrows;  // "ram", "rom", "stack"
  std::string hideFile;
  // Compares builds of different projects or devices instead of refusing them.
  bool allowOtherProject = false;
  std::string deviceFile;
  // --check: the new build's stack judged as the report judges a build (its reasons on stderr,
  // JSON: check).
  bool check = false;
};

// Exit status: 0; 3 when a figure named by failIfGrows grew (each said on stderr, old -> new)
// or, with check, the new build's stack may overflow; 1 when a side cannot be read or the two
// are builds of different projects or devices (unless allowOtherProject).
int RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel
