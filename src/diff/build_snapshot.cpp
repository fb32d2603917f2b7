// A build's snapshot from a listing and its project, and the choice between the two kinds of
// input. The JSON report's reading is in build_snapshot_json.cpp.

#include "diff/build_snapshot.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/memory_summary.h"
#include "listing/analyse_listing.h"
#include "reading/command_line.h"
#include "reading/device_table.h"
#include "reading/read_build.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/string_list.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

void FromSummaries(BuildSnapshot& build, const RamSummary& ram, const RomSummary& rom) {
  build.ramBytes = ram.Data.Bytes;
  build.ramDistinctBytes = ram.Data.DistinctBytes;
  build.romBytes = RomBytes(rom.Units, rom.Unit).value_or(rom.Units);
  for (const RomRoutine& r : rom.Routines)
    build.routines.emplace(r.Name, BuildSnapshot::Routine{r.Module, r.Size});
  for (const RoutineRam& r : ram.ByRoutine) {
    for (const RamVariable& v : r.Variables) build.AddVariable(r.Routine, v.Name, v.Size);
  }
  for (const GlobalRam& g : ram.Globals) build.AddVariable(g.Module, g.Name, g.Size);
  // Registers, work cells and constants change with a build too; their owner is the routine
  // the listing gives them, else their module, as in a report.
  for (const std::vector<GlobalRam>* rows :
       {&ram.CompilerCells, &ram.RegisterVariables, &ram.ConstantVariables}) {
    for (const GlobalRam& g : *rows) {
      build.AddVariable(g.Routine.empty() ? g.Module : g.Routine, g.Name, g.Size);
    }
  }
}

}  // namespace

void BuildSnapshot::AddVariable(std::string owner, std::string name, std::uint32_t size) {
  variables.emplace(std::make_pair(std::move(owner), std::move(name)), size);
}

std::string ProjectFileOfListing(std::string_view listingFile) {
  namespace fs = std::filesystem;
  const std::string_view name = FileNameOf(listingFile);
  const std::string folder(listingFile.substr(0, listingFile.size() - name.size()));
  const std::string stem(WithoutExtensionOf(name));
  constexpr std::string_view kTableSuffix = kCallerTableSuffix;
  // The caller table names the project: "<stem>.<extension>_callertable.txt".
  std::optional<std::string> best;
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry.size() <= stem.size() + 1 + kTableSuffix.size() || !entry.ends_with(kTableSuffix) ||
        !EqualsIgnoringCaseLatin1(std::string_view(entry).substr(0, stem.size()), stem) ||
        entry[stem.size()] != '.') {
      continue;
    }
    const std::string project = entry.substr(0, entry.size() - kTableSuffix.size());
    if (project.find('.', stem.size() + 1) != std::string::npos) continue;
    if (!best || CompareBytes(project, *best) < 0) best = project;
  }
  if (best) return folder + *best;
  for (const char* extension : {".ppj", ".mpppi", ".mppds"}) {
    const std::string project = folder + stem + extension;
    if (FileExists(project)) return project;
  }
  return folder + stem + ".ppj";
}

std::string DecodedInput(std::string bytes, const std::string& file) {
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    bytes.erase(0, 3);
    return bytes;
  }
  if (bytes.size() < 2) return bytes;
  const bool little = at(0) == 0xFF && at(1) == 0xFE;
  const bool big = at(0) == 0xFE && at(1) == 0xFF;
  if (!little && !big) return bytes;
  if (bytes.size() % 2 != 0) {
    throw VantrelError(file + ": UTF-16 text of an odd number of bytes");
  }
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    return little ? (at(i) | (at(i + 1) << 8)) : ((at(i) << 8) | at(i + 1));
  };
  std::string text;
  text.reserve(bytes.size() / 2);
  const auto append = [&text](std::uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  };
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    const std::uint32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append(code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
  }
  return text;
}

BuildSnapshot SnapshotFromListing(const std::string& listingFile, const std::string& hideFile,
                                  const std::string& deviceFile, const std::string* text) {
  BuildSnapshot build;
  build.file = listingFile;
  const std::string project = ProjectFileOfListing(listingFile);
  build.projectFile = std::string(FileNameOf(project));
  build.device = ReadDeviceName(project);
  StringList lines;
  if (text) {
    lines = StringList(SplitLines(*text));
  } else {
    lines.LoadFromFile(listingFile);
  }
  const ListingSections sections = LocateListingSections(lines);
  if (sections.Routines.FirstDataLine == 0 || sections.Variables.FirstDataLine == 0) {
    throw VantrelError("not a compiler listing: " + listingFile);
  }
  StringList hideList;
  LoadHideList(hideList, hideFile, build.device);
  const std::string& deviceName = build.device;
  ListingTables tables;
  try {
    AnalyseListing(lines, hideList, tables);
  } catch (const VantrelError& e) {
    throw VantrelError(listingFile + ": the listing cannot be analysed: " + e.what());
  }
  const DeviceInfo device = LookUpDevice(ReadDeviceTable(deviceFile), deviceName);
  FromSummaries(build, SummariseRam(tables.VariableTable, device, tables.ConstantTable),
                SummariseRom(tables.RoutineTable, device));
  const std::string callerTable = CallerTableFileOf(project);
  // Without a caller table the compiled code alone gives the calls, as in the report.
  StringList callerLines;
  const bool hasTable = FileExists(callerTable);
  if (hasTable) callerLines.LoadFromFile(callerTable);
  const CallGraph graph = BuildProgramCallGraph(hasTable ? &callerLines : nullptr, lines, tables,
                                                device.Stack.Kind == StackKind::Software);
  if (graph.Error) {
    build.stackUnknownWhy = *graph.Error;
    return build;
  }
  const WorstCase worst = ComputeWorstCase(graph);
  if (!worst.HasRoots) {
    build.stackUnknownWhy = "the call graph has no root";
    return build;
  }
  build.stackLevels = worst.Levels;
  build.stackUnbounded = !worst.Levels;
  build.stackBytes = worst.Bytes;
  return build;
}

BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::string& deviceFile) {
  std::string bytes = ReadFileBytes(file);
  const std::size_t size = bytes.size();
  const std::string text = DecodedInput(std::move(bytes), file);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return SnapshotFromJson(text, file);
  // A listing as it is on disk is read from the file, as the reload reads it.
  return SnapshotFromListing(file, hideFile, deviceFile, text.size() == size ? nullptr : &text);
}

}  // namespace vantrel
