#pragma once
// The start-up step and the reload: from the project's files on disk to the unit's routines. Each
// returns what happened as a value (messages, failure); the window draws it, the report prints
// it. Neither touches a window nor waits on one.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "support/errors.h"
#include "support/progress.h"

namespace vantrel {

inline constexpr const char* kHideFileName = "RamSizes_ToHide.txt";
inline constexpr int kSourceRetryPauseMs = 200;
inline constexpr const char* kNoRoutinesMessage = "No procedures or Functions in this file";
// Said wherever the calls are shown when the build left no caller table.
inline constexpr const char* kNoCallerTableNote =
    "no caller table: calls from the compiled code only";

// How a caller waits out the pause before the unit source's second attempt: true once the pause
// is over, false when the caller was stopped meanwhile (then there is no second attempt).
using RetryPause = std::function<bool(int milliseconds)>;

// The unit source's rule for a load: the IDE may hold the file open for writing a moment, so a
// failure to open or read it (FileOpenError) is tried once more after pause(kSourceRetryPauseMs);
// any other failure, and the second attempt's, passes at once. No pause: the second attempt
// follows at once. False, without a second attempt, when the pause was stopped.
bool LoadWithOneRetry(const std::function<void()>& load, const RetryPause& pause);

// The unit source read into lines by that rule; false, with the lines as they were, when the
// pause was stopped.
bool LoadUnitSource(StringList& lines, const std::string& path, const RetryPause& pause);

// Waits the given time on the calling thread, or less when stop is requested meanwhile: false
// then.
bool PauseUnlessStopped(const std::stop_token& stop, int milliseconds);

struct ReloadOptions {
  // The listing lines the analysis has reached, of all lines.
  Progress OnProgress;
  // How to wait before the unit source's second attempt (the IDE may hold it for writing a
  // moment). The caller decides: the window's worker wakes early when it is stopped. None: the
  // second attempt follows at once.
  std::function<void(int milliseconds)> Wait;
  // A listing without both of its sections is taken for one the compiler is still writing: the
  // reload then ends before it changes anything. For reloads a rebuild starts, never the user.
  bool RefuseIncompleteListing = false;
};

struct ReloadOutcome {
  // The listing does not exist: nothing was read and the model is as it was.
  bool ListingMissing = false;
  // RefuseIncompleteListing turned the listing down: the model is as it was.
  bool ListingIncomplete = false;
  // The messages of the designed window, in the order it shows them, before any error box.
  std::vector<std::string> Messages;
  // The failure that ended the reload after its clean-up.
  std::optional<Failure> Error;
  // Error when it lay in the listing itself (reading or analysing it): the tables are as far as
  // the analysis came, and reading the listing again would only fail the same way.
  std::optional<Failure> ListingFailure;
  // The listing was read and analysed whole, whatever failed after it.
  bool ListingTablesRead = false;

  // Every step ran: the unit's routines are the model's, ready for the first list.
  bool Completed() const { return !ListingMissing && !ListingIncomplete && !Error; }
};

// The hide file beside the executable.
std::string DefaultHideFilePath();

// "DEVICE"/"Name" of the project file; empty when absent or unreadable.
std::string ReadDeviceName(const std::string& projectFile);

// Fills hideList with the values of the device's section of the hide file (each entry cut
// after its first "="). A missing hide file leaves the list empty.
void LoadHideList(StringList& hideList, const std::string& hideFile, const std::string& deviceName);

// The start-up step: device name, hide list, then the reload.
ReloadOutcome RunStartup(AnalysisModel& model, const std::string& hideFile,
                         const ReloadOptions& options = {});

// The reload's first part: the listing and the caller table read, the listing analysed with
// the hide list, the name indexes built. A failure in a line of the listing names the listing.
// A caller table that cannot be opened leaves its lines empty and CallerTableMissing set:
// nothing else of the reload needs it.
void LoadListingTables(AnalysisModel& model, const Progress& progress = {});
// The same with the listing's lines already in the model and the caller table left alone.
void AnalyseLoadedListing(AnalysisModel& model, const Progress& progress = {});

// The Reload button's work on the model: a missing listing is a message; otherwise everything
// is loaded and analysed, and a failure ends it with the model as far as it came (the steps
// before hold their new content, the later ones the previous reload's).
ReloadOutcome Reload(AnalysisModel& model, const ReloadOptions& options = {});

// The reload's listing part alone (listing, caller table, tables), for a run without a unit: no
// message about the unit's routines follows.
ReloadOutcome ReadListingOnly(AnalysisModel& model, const ReloadOptions& options = {});

// The message shown for a missing listing.
std::string MissingListingMessage(const std::string& listingFile);

// Both sections of the listing are there. A compiler writes its listing from the top, so a
// listing cut short lacks the variables section or both.
bool ListingHasItsSections(const StringList& listingLines);

}  // namespace vantrel
