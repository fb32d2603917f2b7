#pragma once
// The start-up step and the reload: from the project's files on disk to the unit's routines.

#include <string>

#include "model/analysis_model.h"
#include "project/host.h"
#include "support/event_pump.h"

namespace vantrel {

inline constexpr const char* kHideFileName = "RamSizes_ToHide.txt";
inline constexpr int kPauseAfterListingMs = 100;
inline constexpr int kSourceRetryPauseMs = 200;
inline constexpr const char* kNoRoutinesMessage = "No procedures or Functions in this file";
// Said wherever the calls are shown when the build left no caller table.
inline constexpr const char* kNoCallerTableNote =
    "no caller table: calls from the compiled code only";

// The hide file beside the executable.
std::string DefaultHideFilePath();

// "DEVICE"/"Name" of the project file; empty when absent or unreadable.
std::string ReadDeviceName(const std::string& projectFile);

// Fills hideList with the values of the device's section of the hide file (each entry cut
// after its first "="). A missing hide file leaves the list empty.
void LoadHideList(StringList& hideList, const std::string& hideFile, const std::string& deviceName,
                  EventPump& pump);

// The start-up timer's work: device name, hide list, one reload, UpdateControls. The reload's
// failure goes on to the caller after its clean-up (and then UpdateControls is not called again).
void RunStartup(AnalysisModel& model, ReloadHost& host, const std::string& hideFile);

// The reload's first part: the listing and the caller table read, the listing analysed with
// the hide list, the name indexes built. A caller table that cannot be opened leaves its lines
// empty and CallerTableMissing set: nothing else of the reload needs it.
void LoadListingTables(AnalysisModel& model, EventPump& pump);

// The Reload button's work. Reports a missing listing with a message; otherwise loads and
// analyses everything, runs the clean-up in every case, and rethrows a failure after it.
void Reload(AnalysisModel& model, ReloadHost& host);

// The message shown for a missing listing.
std::string MissingListingMessage(const std::string& listingFile);

}  // namespace vantrel
