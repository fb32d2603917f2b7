#include "reading/read_build.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <utility>

#include "listing/analyse_listing.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/folders.h"
#include "support/simple_ini_file.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

bool LoadWithOneRetry(const std::function<void()>& load, const RetryPause& pause) {
  try {
    load();
  } catch (const FileOpenError&) {
    // A file that opens but cannot be read fails the same way: both are what a writer holding
    // the file causes, and both may pass. Anything else (memory, say) would only fail again.
    if (pause && !pause(kSourceRetryPauseMs)) return false;
    load();
  }
  return true;
}

bool LoadUnitSource(StringList& lines, const std::string& path, const RetryPause& pause,
                    TextFacts* facts) {
  return LoadWithOneRetry(
      [&] {
        const TextFacts read = lines.LoadFromFile(path);
        if (facts != nullptr) *facts = read;
      },
      pause);
}

bool PauseUnlessStopped(const std::stop_token& stop, int milliseconds) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // Nothing but the stop wakes it: it waits the whole pause otherwise.
  woken.wait_for(lock, stop, std::chrono::milliseconds(milliseconds), [] { return false; });
  return !stop.stop_requested();
}

std::string DefaultHideFilePath() { return ApplicationFolder(true) + kHideFileName; }

void ReadProjectFilePart(AnalysisModel& build) {
  const std::string& file = build.Paths.ProjectFile;
  build.ProjectFileMissing = false;
  build.ProjectFileError.reset();
  build.ProjectSettings = {};
  build.DeviceName.clear();
  // A path that names nothing is a project not built here, or a listing read on its own; one
  // that names something Vantrel cannot read (a folder, a FIFO) is worth its reason, never an
  // empty project without a device. (The path is UTF-8: KindOfPath asks the system in its own
  // encoding, the wide one on Windows.)
  if (file.empty() || KindOfPath(file) == PathKind::Missing) {
    build.ProjectFileMissing = true;
    return;
  }
  // A folder or a FIFO is never opened: a FIFO's writer could hold the read forever.
  if (const std::optional<std::string> notAFile = NotAFileMessage(file)) {
    build.ProjectFileError = Failure{*notAFile, std::nullopt};
    return;
  }
  build.ProjectFileError = FailureAt([&] {
    TextFileBytes text = ReadTextFile(file);
    // A NUL cuts the device's name or the sections after it.
    if (text.facts.Nul) build.ReadingNotes.push_back(NulStopText(file, *text.facts.Nul));
    build.ProjectSettings = IniDocument::FromBytes(std::move(text.text));
  });
  if (build.ProjectFileError) return;
  build.DeviceName = std::string(build.ProjectSettings.Find("DEVICE", "Name").value_or(""));
}

std::string ReadDeviceName(const std::string& projectFile) {
  AnalysisModel build;
  build.Paths.ProjectFile = projectFile;
  ReadProjectFilePart(build);
  return build.DeviceName;
}

std::shared_ptr<const DeviceTable> ReadDeviceTableOfRun(const std::string& file) {
  return std::make_shared<const DeviceTable>(ReadDeviceTable(file));
}

UnitSource ReadUnitSourceAlone(const std::string& path, const RetryPause& pause) {
  UnitSource source;
  source.Path = path;
  source.Error = FailureAt([&] {
    if (!LoadUnitSource(source.Lines, path, pause, &source.Facts)) {
      source.Stopped = true;
      return;
    }
    // The blank lines at the top go, but their count stays, so that a heading's line in the
    // file on disk can still be told.
    std::size_t leading = 0;
    while (leading < source.Lines.Count() && TrimView(source.Lines[leading]).empty()) ++leading;
    source.LeadingBlankLines = leading;
    TrimLines(source.Lines, DropLeadingBlank | DropTrailingBlank);
  });
  if (source.Error) source.Lines.Clear();
  return source;
}

std::shared_ptr<const UnitSource> ReadUnitSource(const AnalysisModel& build,
                                                 const std::string& path, const RetryPause& pause) {
  // One key for one file however it is written ("Motor.mpas", "./Motor.mpas", an absolute path).
  return build.Sources->Get(
      AbsolutePath(path), [&] { return ReadUnitSourceAlone(path, pause); },
      [](const UnitSource& source) { return !source.Stopped; });
}

void TakeUnitSource(const UnitSource& source, UnitState& unit) {
  if (source.Error) ThrowFailure(*source.Error);
  unit.SourceLines = source.Lines;
  unit.LeadingBlankLines = source.LeadingBlankLines;
  ComputeLineStates(unit);
}

void LoadHideList(StringList& hideList, const std::string& hideFile, const std::string& deviceName,
                  std::vector<std::string>* notes) {
  hideList.Clear();
  if (notes != nullptr) {
    if (std::optional<std::string> notAFile = NotAFileMessage(hideFile)) {
      notes->push_back(std::move(*notAFile));
    }
  }
  if (!FileExists(hideFile)) return;
  const TSimpleIniFile file(hideFile);
  file.ReadSectionValues(deviceName, hideList);
  if (notes != nullptr) {
    for (std::string& note : file.ReadingNotes()) notes->push_back(std::move(note));
  }
  // Each entry is "key=value"; only the value names a variable to hide.
  for (std::size_t i = 0; i < hideList.Count(); ++i) {
    std::string_view entry = hideList[i];
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) hideList.Put(i, entry.substr(equals + 1));
  }
}

std::string MissingListingMessage(const std::string& listingFile) {
  if (std::optional<std::string> notAFile = NotAFileMessage(listingFile)) return *notAFile;
  return "\"" + listingFile + "\" does not exist, compile the project first";
}

namespace {

// Some projects are built without a caller table; the routines, the memory and the compiled
// code's calls are all still there to be shown.
void ReadCallerTablePart(AnalysisModel& build) {
  TextFacts facts;
  const std::optional<Failure> failure =
      FailureAt([&] { facts = build.CallerTableLines.LoadFromFile(build.Paths.CallerTableFile); });
  if (!failure) {
    // The roots and calls after a NUL are lost to the call graph.
    build.CallerTableFacts = facts;
    if (facts.Nul) {
      build.ReadingNotes.push_back(NulStopText(build.Paths.CallerTableFile, *facts.Nul));
    }
    return;
  }
  build.CallerTableLines.Clear();
  build.CallerTableMissing = true;
  // A file that is not there is a project built without one; one that is there but cannot be
  // read is worth its reason, and the user is told: the calls then miss the table's roots.
  std::error_code ignored;
  if (std::filesystem::exists(build.Paths.CallerTableFile, ignored)) {
    build.CallerTableUnread = failure->Message;
    build.ReadingNotes.push_back(
        NotAFileMessage(build.Paths.CallerTableFile).value_or(failure->Message));
  }
}

void ReadUnitPart(AnalysisModel& build, const ReloadOptions& options) {
  UnitState& unit = build.Unit;
  build.UnitError = FailureAt([&] {
    unit.UnitFile = build.Paths.UnitFile;
    if (!unit.UnitFile.empty()) {
      // The reload is never stopped in its pause: it always makes its second attempt.
      const std::shared_ptr<const UnitSource> source =
          ReadUnitSource(build, unit.UnitFile, [&options](int milliseconds) {
            if (options.Wait) options.Wait(milliseconds);
            return true;
          });
      TakeUnitSource(*source, unit);
      if (source->Facts.Nul) {
        build.ReadingNotes.push_back(NulStopText(unit.UnitFile, *source->Facts.Nul));
      }
    } else {
      unit.SourceLines.Clear();
      unit.LeadingBlankLines = 0;
      ComputeLineStates(unit);
    }
    LocateUnitRoutines(build.Listing, build.ListingLines, unit);
  });
  build.UnitRead = !build.UnitError;
}

// The build left as it was by a listing that is not there (or not yet whole); a start-up's new
// hide list and device name still count.
std::shared_ptr<const AnalysisModel> Unchanged(std::shared_ptr<const AnalysisModel> previous,
                                               AnalysisModel& fresh) {
  if (!previous) return std::make_shared<const AnalysisModel>(std::move(fresh));
  if (previous->HideList.Lines() == fresh.HideList.Lines() &&
      previous->DeviceName == fresh.DeviceName && previous->Paths == fresh.Paths &&
      previous->ProjectFileError == fresh.ProjectFileError &&
      previous->DeviceWarnings == fresh.DeviceWarnings) {
    return previous;
  }
  auto kept = std::make_shared<AnalysisModel>(*previous);
  kept->Paths = fresh.Paths;
  kept->ProjectFileMissing = fresh.ProjectFileMissing;
  kept->ProjectFileError = std::move(fresh.ProjectFileError);
  kept->ProjectSettings = std::move(fresh.ProjectSettings);
  kept->DeviceName = std::move(fresh.DeviceName);
  kept->Device = std::move(fresh.Device);
  kept->DeviceWarnings = std::move(fresh.DeviceWarnings);
  kept->HideList = std::move(fresh.HideList);
  return kept;
}

}  // namespace

std::optional<std::string> ListingCutShortReason(const StringList& listingLines,
                                                 const ListingSections& sections) {
  const bool routines = sections.Routines.FirstDataLine != 0;
  const bool variables = sections.Variables.FirstDataLine != 0;
  // The compiler writes the code part first, then the routines section, then the variables: a
  // file that stops before either section was not written whole. A variables section without
  // the routines before it is no cut, and is left to the analysis to judge.
  if (variables) return std::nullopt;
  const std::string before = routines ? "its variables section" : "its routines section";
  return "the listing ends at line " + std::to_string(listingLines.Count()) + " before " + before +
         ": it looks cut short (is the build still writing it?)";
}

ListingSections SectionsOfListing(const StringList& listingLines, const ListingTables& tables,
                                  bool readWhole) {
  if (!readWhole) return LocateListingSections(listingLines);
  ListingSections sections;
  sections.Routines = {tables.Origins.RoutinesFirst, tables.Origins.RoutinesLast};
  sections.Variables = {tables.Origins.VariablesFirst, tables.Origins.VariablesLast};
  return sections;
}

void ReadListingPart(AnalysisModel& build, std::optional<StringList> lines,
                     const Progress& progress) {
  build.ListingRead = false;
  build.ListingCutShort = false;
  build.ListingError = FailureAt([&] {
    if (lines) {
      build.ListingLines = std::move(*lines);
    } else {
      build.ListingFacts = build.ListingLines.LoadFromFile(build.Paths.ListingFile);
    }
    // What follows a NUL is not in the lines: the tables or the code after it are lost.
    if (build.ListingFacts.Nul) {
      build.ReadingNotes.push_back(NulStopText(build.Paths.ListingFile, *build.ListingFacts.Nul));
    }
    const std::optional<Failure> analysis = FailureAt([&] {
      InFile(build.Paths.ListingFile,
             [&] { AnalyseListing(build.ListingLines, build.HideList, build.Listing, progress); });
    });
    // A file cut short fails its analysis as often as not, and that is the thing to say.
    if (const std::optional<std::string> reason = ListingCutShortReason(
            build.ListingLines, SectionsOfListing(build.ListingLines, build.Listing, !analysis))) {
      build.ListingCutShort = true;
      throw VantrelError(*reason);
    }
    if (analysis) ThrowFailure(*analysis);
    BuildNameIndexes(build.Listing);
  });
  build.ListingRead = !build.ListingError;
}

BuildRead ReadBuild(const BuildRequest& request, const ReloadOptions& options,
                    std::shared_ptr<const AnalysisModel> previous) {
  BuildRead read;
  ReloadOutcome& outcome = read.Outcome;
  auto build = std::make_shared<AnalysisModel>();
  build->Paths = request.Paths;
  ReadProjectFilePart(*build);
  if (request.Devices) {
    build->Device = LookUpDevice(*request.Devices, build->DeviceName);
    build->DeviceWarnings = request.Devices->Warnings;
    // How the table was read (a NUL, a folder in its place) is the build's to say too.
    build->ReadingNotes.insert(build->ReadingNotes.end(), request.Devices->ReadingNotes.begin(),
                               request.Devices->ReadingNotes.end());
  }
  // A hide file that cannot be read ends the start-up before its reload: that failure
  // is what the window says, and none of the reload's messages. The parts are read all the
  // same, with the variables hidden so far, for whatever does not need the whole.
  std::optional<Failure> hideFailure;
  if (request.HideList) {
    build->HideList = *request.HideList;
  } else {
    hideFailure = FailureAt([&] {
      LoadHideList(build->HideList, request.HideFile, build->DeviceName, &build->ReadingNotes);
    });
  }
  if (!FileExists(build->Paths.ListingFile)) {
    build->ListingMissing = true;
    if (!previous || hideFailure) {
      // This build is the one given back, not the one before: why the listing is no file to
      // read ("No such file or directory", "Is a directory"), for the sections that say what
      // they lack; and the caller table, a part of its own, from which the calls still come.
      build->ListingError = FailureAt([&] { StringList().LoadFromFile(build->Paths.ListingFile); });
      ReadCallerTablePart(*build);
    }
    if (hideFailure) {
      outcome.Error = hideFailure;
      read.Build = std::move(build);
      return read;
    }
    outcome.ListingMissing = true;
    outcome.Messages.push_back(MissingListingMessage(build->Paths.ListingFile));
    outcome.Error = build->ProjectFileError;
    read.Build = Unchanged(std::move(previous), *build);
    return read;
  }
  std::optional<StringList> listing = request.ListingLines;
  if (options.RefuseIncompleteListing && !hideFailure && !listing) {
    // Read aside first, so that a listing still being written leaves the build as it was.
    listing.emplace();
    const std::optional<Failure> unreadable =
        FailureAt([&] { build->ListingFacts = listing->LoadFromFile(build->Paths.ListingFile); });
    const std::optional<std::string> cutShort =
        unreadable ? std::optional<std::string>(unreadable->Message)
                   : ListingCutShortReason(*listing, LocateListingSections(*listing));
    if (cutShort) {
      outcome.ListingIncomplete = true;
      outcome.IncompleteReason = cutShort;
      read.Build = Unchanged(std::move(previous), *build);
      return read;
    }
  }
  ReadListingPart(*build, std::move(listing), options.OnProgress);
  ReadCallerTablePart(*build);
  if (build->ListingRead && request.WithUnit) {
    ReadUnitPart(*build, options);
  } else if (previous && request.WithUnit) {
    // The unit's routines would come from tables that failed: the reload stops before the
    // unit, and the routines the window holds are still those of the last unit read.
    build->Unit = previous->Unit;
  }
  read.Build = build;
  if (hideFailure) {
    outcome.Error = hideFailure;
    return read;
  }
  // The project file is read first: without it the device, and with it every figure against the
  // part, is unknown, whatever the other parts gave.
  if (build->ProjectFileError) {
    outcome.Error = build->ProjectFileError;
  } else {
    outcome.Error = build->ListingError ? build->ListingError : build->UnitError;
  }
  // The message comes whether the reload ended normally or failed, before the error.
  if (request.WithUnit && build->Unit.UnitRoutines.Empty()) {
    outcome.Messages.emplace_back(kNoRoutinesMessage);
  }
  return read;
}

}  // namespace vantrel
