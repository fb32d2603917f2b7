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

std::string ReadDeviceName(const std::string& projectFile) {
  return TSimpleIniFile(projectFile).ReadString("DEVICE", "Name", "");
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

bool ListingHasItsSections(const StringList& listingLines) {
  const ListingSections sections = LocateListingSections(listingLines);
  return sections.Routines.FirstDataLine != 0 && sections.Variables.FirstDataLine != 0;
}

namespace {

// The blank lines at the top go, but their count stays, so that a heading's line in the file on
// disk can still be told.
void TrimSource(UnitState& unit) {
  std::size_t leading = 0;
  while (leading < unit.SourceLines.Count() && TrimView(unit.SourceLines[leading]).empty()) {
    ++leading;
  }
  unit.LeadingBlankLines = leading;
  TrimLines(unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
}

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
      TextFacts facts;
      LoadUnitSource(
          unit.SourceLines, unit.UnitFile,
          [&options](int milliseconds) {
            if (options.Wait) options.Wait(milliseconds);
            return true;
          },
          &facts);
      if (facts.Nul) build.ReadingNotes.push_back(NulStopText(unit.UnitFile, *facts.Nul));
    }
    TrimSource(unit);
    ComputeLineStates(unit);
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
      previous->DeviceName == fresh.DeviceName && previous->Paths == fresh.Paths) {
    return previous;
  }
  auto kept = std::make_shared<AnalysisModel>(*previous);
  kept->Paths = fresh.Paths;
  kept->DeviceName = std::move(fresh.DeviceName);
  kept->HideList = std::move(fresh.HideList);
  return kept;
}

}  // namespace

void ReadListingPart(AnalysisModel& build, std::optional<StringList> lines,
                     const Progress& progress) {
  build.ListingRead = false;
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
    InFile(build.Paths.ListingFile,
           [&] { AnalyseListing(build.ListingLines, build.HideList, build.Listing, progress); });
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
  {
    const TSimpleIniFile project(request.Paths.ProjectFile);
    build->DeviceName = project.ReadString("DEVICE", "Name", "");
    // A NUL cuts the device's name or the sections after it; a folder or FIFO gives none.
    build->ReadingNotes = project.ReadingNotes();
  }
  // A hide file that cannot be read ends the designed start-up before its reload: that failure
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
    read.Build = Unchanged(std::move(previous), *build);
    return read;
  }
  std::optional<StringList> listing;
  if (options.RefuseIncompleteListing && !hideFailure) {
    // Read aside first, so that a listing still being written leaves the build as it was.
    listing.emplace();
    const std::optional<Failure> unreadable =
        FailureAt([&] { build->ListingFacts = listing->LoadFromFile(build->Paths.ListingFile); });
    if (unreadable || !ListingHasItsSections(*listing)) {
      outcome.ListingIncomplete = true;
      read.Build = Unchanged(std::move(previous), *build);
      return read;
    }
  }
  ReadListingPart(*build, std::move(listing), options.OnProgress);
  ReadCallerTablePart(*build);
  if (build->ListingRead && request.WithUnit) {
    ReadUnitPart(*build, options);
  } else if (previous && request.WithUnit) {
    // The unit's routines would come from tables that failed: the designed reload stops before
    // the unit, and the routines the window holds are still those of the last unit read.
    build->Unit = previous->Unit;
  }
  read.Build = build;
  if (hideFailure) {
    outcome.Error = hideFailure;
    return read;
  }
  outcome.Error = build->ListingError ? build->ListingError : build->UnitError;
  // The message comes whether the reload ended normally or failed, before the error.
  if (request.WithUnit && build->Unit.UnitRoutines.Empty()) {
    outcome.Messages.emplace_back(kNoRoutinesMessage);
  }
  return read;
}

}  // namespace vantrel
