#include "project/reload.h"

#include <chrono>
#include <condition_variable>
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

bool LoadUnitSource(StringList& lines, const std::string& path, const RetryPause& pause) {
  return LoadWithOneRetry([&] { lines.LoadFromFile(path); }, pause);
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

void LoadHideList(StringList& hideList, const std::string& hideFile,
                  const std::string& deviceName) {
  hideList.Clear();
  if (!FileExists(hideFile)) return;
  TSimpleIniFile(hideFile).ReadSectionValues(deviceName, hideList);
  // Each entry is "key=value"; only the value names a variable to hide.
  for (std::size_t i = 0; i < hideList.Count(); ++i) {
    std::string_view entry = hideList[i];
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) hideList.Put(i, entry.substr(equals + 1));
  }
}

std::string MissingListingMessage(const std::string& listingFile) {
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
void LoadCallerTable(AnalysisModel& model) {
  model.CallerTableMissing = false;
  try {
    model.CallerTableLines.LoadFromFile(model.Paths.CallerTableFile);
  } catch (const FileOpenError&) {
    model.CallerTableLines.Clear();
    model.CallerTableMissing = true;
  }
}

// The steps in their designed order, each failure ending the reload at once; the outcome learns
// whether the listing itself failed or was read whole, so that nothing needs to read it again.
// listing: the listing's lines when the caller has read them already.
std::optional<Failure> ReadListingPart(AnalysisModel& model, std::optional<StringList> listing,
                                       const ReloadOptions& options, ReloadOutcome& outcome) {
  std::optional<Failure> failure = FailureAt([&] {
    if (listing) {
      model.ListingLines = std::move(*listing);
    } else {
      model.ListingLines.LoadFromFile(model.Paths.ListingFile);
    }
  });
  if (failure) {
    outcome.ListingFailure = failure;
    return failure;
  }
  failure = FailureAt([&] { LoadCallerTable(model); });
  if (failure) return failure;
  failure = FailureAt([&] { AnalyseLoadedListing(model, options.OnProgress); });
  if (failure) {
    outcome.ListingFailure = failure;
    return failure;
  }
  outcome.ListingTablesRead = true;
  return std::nullopt;
}

std::optional<Failure> LoadAndAnalyse(AnalysisModel& model, std::optional<StringList> listing,
                                      const ReloadOptions& options, ReloadOutcome& outcome) {
  if (std::optional<Failure> failure =
          ReadListingPart(model, std::move(listing), options, outcome)) {
    return failure;
  }
  return FailureAt([&] {
    UnitState& unit = model.Unit;
    unit.UnitFile = model.Paths.UnitFile;
    if (!unit.UnitFile.empty()) {
      // The reload is never stopped in its pause: it always makes its second attempt.
      LoadUnitSource(unit.SourceLines, unit.UnitFile, [&options](int milliseconds) {
        if (options.Wait) options.Wait(milliseconds);
        return true;
      });
    }
    TrimSource(unit);
    ComputeLineStates(unit);
    LocateUnitRoutines(model.Listing, model.ListingLines, unit);
  });
}

}  // namespace

void AnalyseLoadedListing(AnalysisModel& model, const Progress& progress) {
  InFile(model.Paths.ListingFile,
         [&] { AnalyseListing(model.ListingLines, model.HideList, model.Listing, progress); });
  BuildNameIndexes(model.Listing);
}

void LoadListingTables(AnalysisModel& model, const Progress& progress) {
  model.ListingLines.LoadFromFile(model.Paths.ListingFile);
  LoadCallerTable(model);
  AnalyseLoadedListing(model, progress);
}

ReloadOutcome Reload(AnalysisModel& model, const ReloadOptions& options) {
  ReloadOutcome outcome;
  if (!FileExists(model.Paths.ListingFile)) {
    outcome.ListingMissing = true;
    outcome.Messages.push_back(MissingListingMessage(model.Paths.ListingFile));
    return outcome;
  }
  std::optional<StringList> listing;
  if (options.RefuseIncompleteListing) {
    // Read aside first, so that a listing still being written leaves the model as it was.
    listing.emplace();
    const std::optional<Failure> unreadable =
        FailureAt([&] { listing->LoadFromFile(model.Paths.ListingFile); });
    if (unreadable || !ListingHasItsSections(*listing)) {
      outcome.ListingIncomplete = true;
      return outcome;
    }
  }
  outcome.Error = LoadAndAnalyse(model, std::move(listing), options, outcome);
  // The clean-up's message comes whether the reload ended normally or failed, before the error.
  if (model.Unit.UnitRoutines.Empty()) outcome.Messages.emplace_back(kNoRoutinesMessage);
  return outcome;
}

ReloadOutcome ReadListingOnly(AnalysisModel& model, const ReloadOptions& options) {
  ReloadOutcome outcome;
  if (!FileExists(model.Paths.ListingFile)) {
    outcome.ListingMissing = true;
    outcome.Messages.push_back(MissingListingMessage(model.Paths.ListingFile));
    return outcome;
  }
  outcome.Error = ReadListingPart(model, std::nullopt, options, outcome);
  return outcome;
}

ReloadOutcome RunStartup(AnalysisModel& model, const std::string& hideFile,
                         const ReloadOptions& options) {
  ReloadOutcome outcome;
  outcome.Error = FailureAt(
      [&] { LoadHideList(model.HideList, hideFile, ReadDeviceName(model.Paths.ProjectFile)); });
  if (outcome.Error) return outcome;
  return Reload(model, options);
}

}  // namespace vantrel
