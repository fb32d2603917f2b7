// A build's snapshot from a listing and its project, and the choice between the two kinds of
// input. The JSON report's reading is in build_snapshot_json.cpp.

#include "diff/build_snapshot.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"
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
  // Only UTF-16 with its byte order mark: a report is JSON, whose first bytes may be anything.
  bool byteOrderMark = false;
  const TextEncoding encoding =
      DetectEncoding(std::string_view(bytes).substr(0, 2), &byteOrderMark);
  if (encoding == TextEncoding::Bytes || !byteOrderMark) return bytes;
  return DecodeUtf16(bytes, encoding, file);
}

BuildSnapshot SnapshotFromListing(const std::string& listingFile, const std::string& hideFile,
                                  const std::shared_ptr<const DeviceTable>& devices,
                                  const std::string* text) {
  BuildSnapshot snapshot;
  snapshot.file = listingFile;
  // The build read as the report and the window read it, without a unit: the same parts, the
  // same failures with their file and line.
  BuildRequest request;
  request.Paths.ProjectFile = ProjectFileOfListing(listingFile);
  request.Paths.ListingFile = listingFile;
  request.Paths.CallerTableFile = CallerTableFileOf(request.Paths.ProjectFile);
  request.HideFile = hideFile;
  request.Devices = devices;
  request.WithUnit = false;
  if (text) request.ListingLines = StringList(SplitLines(*text));
  const BuildRead read = ReadBuild(request);
  const AnalysisModel& build = *read.Build;
  snapshot.projectFile = std::string(FileNameOf(request.Paths.ProjectFile));
  snapshot.device = build.DeviceName;
  if (build.ProjectFileError) ThrowFailure(*build.ProjectFileError);
  // Not there, or no file that can be read (a folder, say): nothing of it was read.
  if (build.ListingError && !build.ListingCutShort && build.ListingLines.Empty()) {
    ThrowFailure(*build.ListingError);
  }
  // The sections as the analysis found them; searched again only for a listing it gave up on.
  const ListingSections found =
      SectionsOfListing(build.ListingLines, build.Listing, build.ListingRead);
  if (build.ListingCutShort) {
    // Neither section: no listing at all rather than one cut short.
    const ListingSections& sections = found;
    if (sections.Routines.FirstDataLine == 0 && sections.Variables.FirstDataLine == 0) {
      throw VantrelError("not a compiler listing: " + listingFile);
    }
    ThrowFailure({listingFile + ": " + build.ListingError->Message, std::nullopt});
  }
  // The two headers alone are no build to compare: every program has a routine, so a routines
  // section whose next line is the variables header is no listing the compiler wrote.
  if (found.Variables.FirstDataLine != 0 &&
      found.Variables.FirstDataLine <= found.Routines.FirstDataLine + 3) {
    throw VantrelError("not a compiler listing: " + listingFile + " has no routine");
  }
  if (build.ListingError) {
    ThrowFailure({listingFile + ": the listing cannot be analysed: " + build.ListingError->Message,
                  build.ListingError->Location});
  }
  const RamSummary ram =
      SummariseRam(build.Listing.VariableTable, build.Device, build.Listing.ConstantTable);
  FromSummaries(snapshot, ram, SummariseRom(build.Listing.RoutineTable, build.Device));
  // Without a caller table the compiled code alone gives the calls, as in the report.
  const bool inRam = build.Device.Stack.Kind == StackKind::Software;
  const CallGraph graph =
      BuildProgramCallGraph(build.CallerTableMissing ? nullptr : &build.CallerTableLines,
                            build.ListingLines, build.Listing, inRam);
  const WorstCase worst = ComputeWorstCase(graph);
  // As the report's --check judges the build: against the device's stack and the room in RAM.
  // The room as the report judges it: from the start-up code where it sets a limit.
  const StackRoomFigure room =
      JudgeStackRoom(ReadStartupStack(build.ListingLines, build.Listing), ram);
  StackCheckFacts facts =
      CheckFactsOf(graph, worst, build.Device.Stack, inRam ? room.Bytes : std::nullopt);
  facts.RoomFromStartup = room.Source == RoomSource::StartupCode;
  snapshot.checkFailures = StackCheckReasons(facts);
  if (graph.Error) {
    snapshot.stackUnknownWhy = *graph.Error;
    return snapshot;
  }
  if (!worst.HasRoots) {
    snapshot.stackUnknownWhy = "the call graph has no root";
    return snapshot;
  }
  snapshot.stackLevels = worst.Levels;
  snapshot.stackUnbounded = !worst.Levels;
  snapshot.stackBytes = worst.Bytes;
  return snapshot;
}

BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::shared_ptr<const DeviceTable>& devices) {
  // Read once: the bytes tell a JSON report from a listing, and a listing's lines are cut from
  // them.
  std::string bytes = ReadFileBytes(file);
  const std::string text = DecodedInput(std::move(bytes), file);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return SnapshotFromJson(text, file);
  return SnapshotFromListing(file, hideFile, devices, &text);
}

BuildSnapshot ReadSnapshot(const std::string& file, const std::string& hideFile,
                           const std::string& deviceFile) {
  return ReadSnapshot(file, hideFile, ReadDeviceTableOfRun(deviceFile));
}

}  // namespace vantrel
