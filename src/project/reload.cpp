#include "project/reload.h"

#include <exception>

#include "listing/analyse_listing.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/errors.h"
#include "support/folders.h"
#include "support/simple_ini_file.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"

namespace vantrel {

std::string DefaultHideFilePath() { return ApplicationFolder(true) + kHideFileName; }

std::string ReadDeviceName(const std::string& projectFile) {
  return TSimpleIniFile(projectFile).ReadString("DEVICE", "Name", "");
}

void LoadHideList(StringList& hideList, const std::string& hideFile, const std::string& deviceName,
                  EventPump& pump) {
  hideList.Clear();
  if (!FileExists(hideFile)) return;
  pump.ProcessEvents();
  TSimpleIniFile(hideFile).ReadSectionValues(deviceName, hideList);
  pump.ProcessEvents();
  // Each entry is "key=value"; only the value names a variable to hide.
  for (std::size_t i = 0; i < hideList.Count(); ++i) {
    std::string_view entry = hideList[i];
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) hideList.Put(i, entry.substr(equals + 1));
    pump.ProcessEvents();
  }
}

std::string MissingListingMessage(const std::string& listingFile) {
  return "\"" + listingFile + "\" does not exist, compile the project first";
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

// The unit source may be held open for writing by the IDE for a moment: one retry after a
// failure to open or read it. Any other failure ends the reload at once.
void LoadSourceWithRetry(UnitState& unit, ReloadHost& host) {
  try {
    unit.SourceLines.LoadFromFile(unit.UnitFile);
  } catch (const FileOpenError&) {
    host.Pause(kSourceRetryPauseMs);
    unit.SourceLines.LoadFromFile(unit.UnitFile);
  }
}

void LoadAndAnalyse(AnalysisModel& model, ReloadHost& host) {
  host.SetReloadEnabled(false);
  host.ShowWaitCursor();
  host.ClearLists();
  LoadListingTables(model, host);
  host.ProcessEvents();
  host.Pause(kPauseAfterListingMs);
  UnitState& unit = model.Unit;
  unit.UnitFile = model.Paths.UnitFile;
  if (!unit.UnitFile.empty()) LoadSourceWithRetry(unit, host);
  TrimSource(unit);
  ComputeLineStates(unit);
  LocateUnitRoutines(model.Listing, model.ListingLines, unit);
  host.FillUnitRoutines(unit.UnitRoutines);
}

void CleanUp(const AnalysisModel& model, ReloadHost& host) {
  host.RestoreCursor();
  if (model.Unit.UnitRoutines.Empty()) host.ShowMessage(kNoRoutinesMessage);
  host.UpdateControls();
}

}  // namespace

void LoadListingTables(AnalysisModel& model, EventPump& pump) {
  model.ListingLines.LoadFromFile(model.Paths.ListingFile);
  model.CallerTableMissing = false;
  try {
    model.CallerTableLines.LoadFromFile(model.Paths.CallerTableFile);
  } catch (const FileOpenError&) {
    // Some projects are built without a caller table; the routines, the memory and the
    // compiled code's calls are all still there to be shown.
    model.CallerTableLines.Clear();
    model.CallerTableMissing = true;
  }
  AnalyseListing(model.ListingLines, model.HideList, model.Listing, pump);
  BuildNameIndexes(model.Listing);
}

void Reload(AnalysisModel& model, ReloadHost& host) {
  if (!FileExists(model.Paths.ListingFile)) {
    host.RestoreCursor();
    host.ShowMessage(MissingListingMessage(model.Paths.ListingFile));
    host.UpdateControls();
    return;
  }
  try {
    LoadAndAnalyse(model, host);
  } catch (...) {
    // The clean-up runs before the failure reaches the caller's error box.
    CleanUp(model, host);
    throw;
  }
  CleanUp(model, host);
}

void RunStartup(AnalysisModel& model, ReloadHost& host, const std::string& hideFile) {
  const std::string deviceName = ReadDeviceName(model.Paths.ProjectFile);
  LoadHideList(model.HideList, hideFile, deviceName, host);
  Reload(model, host);
  host.UpdateControls();
}

}  // namespace vantrel
