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

void LoadHideList(AnalysisModel& model, const std::string& hideFile, const std::string& deviceName,
                  EventPump& pump) {
  model.HideList.Clear();
  if (!FileExists(hideFile)) return;
  pump.ProcessEvents();
  TSimpleIniFile(hideFile).ReadSectionValues(deviceName, model.HideList);
  pump.ProcessEvents();
  // Each entry is "key=value"; only the value names a variable to hide.
  for (std::size_t i = 0; i < model.HideList.Count(); ++i) {
    const std::string& entry = model.HideList[i];
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) model.HideList.Put(i, entry.substr(equals + 1));
    pump.ProcessEvents();
  }
}

std::string MissingListingMessage(const std::string& listingFile) {
  return "\"" + listingFile + "\" does not exist, compile the project first";
}

namespace {

// The unit source may be held open for writing by the IDE for a moment: one retry.
void LoadSourceWithRetry(AnalysisModel& model, ReloadHost& host) {
  try {
    model.SourceLines.LoadFromFile(model.UnitFile);
  } catch (const std::exception&) {
    host.Pause(kSourceRetryPauseMs);
    model.SourceLines.LoadFromFile(model.UnitFile);
  }
}

void LoadAndAnalyse(AnalysisModel& model, ReloadHost& host) {
  host.SetReloadEnabled(false);
  host.ShowWaitCursor();
  host.ClearLists();
  model.ListingLines.LoadFromFile(model.ListingFile);
  model.CallerTableLines.LoadFromFile(model.CallerTableFile);
  AnalyseListing(model, host);
  BuildNameIndexes(model);
  host.ProcessEvents();
  host.Pause(kPauseAfterListingMs);
  if (!model.UnitFile.empty()) LoadSourceWithRetry(model, host);
  TrimLines(model.SourceLines, DropLeadingBlank | DropTrailingBlank);
  ComputeLineStates(model);
  LocateUnitRoutines(model);
  host.FillUnitRoutines(model.UnitRoutines);
}

void CleanUp(const AnalysisModel& model, ReloadHost& host) {
  host.RestoreCursor();
  if (model.UnitRoutines.Empty()) host.ShowMessage(kNoRoutinesMessage);
  host.UpdateControls();
}

}  // namespace

void Reload(AnalysisModel& model, ReloadHost& host) {
  if (!FileExists(model.ListingFile)) {
    host.RestoreCursor();
    host.ShowMessage(MissingListingMessage(model.ListingFile));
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
  const std::string deviceName = ReadDeviceName(model.ProjectFile);
  LoadHideList(model, hideFile, deviceName, host);
  Reload(model, host);
  host.UpdateControls();
}

}  // namespace vantrel
