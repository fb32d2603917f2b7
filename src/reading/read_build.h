#pragma once
// The start-up step and the reload: from the project's files on disk to the unit's routines. Each
// returns what happened as a value (messages, failure); the window draws it, the report prints
// it. Neither touches a window nor waits on one.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "reading/device_table.h"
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
// pause was stopped. facts (when given): how the text was read.
bool LoadUnitSource(StringList& lines, const std::string& path, const RetryPause& pause,
                    TextFacts* facts = nullptr);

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

// What the window makes of a read: its messages and the failure that ends it, in the order of
// the reload's steps (the project file, the listing, its analysis, the unit).
struct ReloadOutcome {
  // The listing does not exist: nothing was read and the build is the one before.
  bool ListingMissing = false;
  // RefuseIncompleteListing turned the listing down: the build is the one before.
  bool ListingIncomplete = false;
  // Why: where the listing ends, or that it could not be read.
  std::optional<std::string> IncompleteReason;
  // The window's messages, in the order it shows them, before any error box.
  std::vector<std::string> Messages;
  // The first part's failure in the reload's order: the one the error box shows.
  std::optional<Failure> Error;

  // Every part was read: the unit's routines are the build's, ready for the first list.
  bool Completed() const { return !ListingMissing && !ListingIncomplete && !Error; }
};

// What to read.
struct BuildRequest {
  ProjectPaths Paths;
  // The variables the listing's tables leave out. None at start-up: they are then read from
  // HideFile, in the section of the project's device.
  std::optional<StringList> HideList;
  std::string HideFile;
  // The device table, read once for the run: the build looks its device up there. None: the
  // build knows no device's facts.
  std::shared_ptr<const DeviceTable> Devices;
  // The listing's lines when the caller read its file already (the diff, which first tells a
  // listing from a JSON report by its bytes): the file is not opened again.
  std::optional<StringList> ListingLines;
  // Read the unit too. Without it (a run on the project's listing alone) no message about the
  // unit's routines follows.
  bool WithUnit = true;
};

struct BuildRead {
  std::shared_ptr<const AnalysisModel> Build;
  ReloadOutcome Outcome;
};

// The hide file beside the executable.
std::string DefaultHideFilePath();

// The project file part alone: whether it is there, why it could not be read, its settings and
// the device's name. The device is not looked up.
void ReadProjectFilePart(AnalysisModel& build);

// "DEVICE"/"Name" of the project file alone, as ReadProjectFilePart reads it; empty when the
// file is absent or cannot be read.
std::string ReadDeviceName(const std::string& projectFile);

// The device table of a run, read once: a missing or unreadable table knows no device.
std::shared_ptr<const DeviceTable> ReadDeviceTableOfRun(const std::string& file);

// A unit's file as the build reads it: at the first request the file is read by the unit
// source's rule (one retry after pause) and its blank lines at the top and bottom are taken off;
// every later request for the same path, from any thread, gets that value and opens nothing. A
// read whose pause was stopped is not kept (Stopped).
std::shared_ptr<const UnitSource> ReadUnitSource(const AnalysisModel& build,
                                                 const std::string& path, const RetryPause& pause);

// The same read on its own, kept nowhere.
UnitSource ReadUnitSourceAlone(const std::string& path, const RetryPause& pause);

// A unit's state from its source: the lines, the count of blank lines the load took off the top,
// and the comment states; the routines are not located.
void TakeUnitSource(const UnitSource& source, UnitState& unit);

// Fills hideList with the values of the device's section of the hide file (each entry cut
// after its first "="). A missing hide file leaves the list empty. notes (when given): what the
// user must be told of the read (a NUL that ended it, a folder or FIFO in its place).
void LoadHideList(StringList& hideList, const std::string& hideFile, const std::string& deviceName,
                  std::vector<std::string>* notes = nullptr);

// Reads a build: the device name, the hide list at start-up, then each part (listing, caller
// table, unit) on its own, so that one part's failure leaves the others read. The unit's
// routines come from the listing's tables, so the unit is read only against a listing read
// whole.
//
// previous: the build shown before. A missing listing, or one refused as incomplete, leaves it
// in place (with the start-up's new hide list, when that differs). When the listing fails, the
// new build keeps its unit (not read, UnitRead false): a reload stops before the unit, and the
// routines shown decide the message "No procedures or Functions in this file".
//
// A failure to read the hide file at start-up ends the read there, before any part.
BuildRead ReadBuild(const BuildRequest& request, const ReloadOptions& options = {},
                    std::shared_ptr<const AnalysisModel> previous = nullptr);

// The listing part alone: its lines read and analysed with the hide list, the name indexes
// built. Fills ListingMissing, ListingError, ListingRead, ListingLines and Listing. lines: the
// listing's lines when the caller has read them already.
void ReadListingPart(AnalysisModel& build, std::optional<StringList> lines = std::nullopt,
                     const Progress& progress = {});

// The message shown for a missing listing; for a path that names a folder, a FIFO or a device,
// what it is instead (it is no listing the compiler left).
std::string MissingListingMessage(const std::string& listingFile);

// Where the listing's two sections are: as the analysis recorded them when it read the tables
// whole (readWhole), else searched for again.
ListingSections SectionsOfListing(const StringList& listingLines, const ListingTables& tables,
                                  bool readWhole);

// Why a listing looks cut short (the build still writing it, or a copy cut off), or none. A
// compiler writes its listing from the top, so such a listing lacks the variables section or
// both: "the listing ends at line N before its variables section: it looks cut short (is the
// build still writing it?)".
std::optional<std::string> ListingCutShortReason(const StringList& listingLines,
                                                 const ListingSections& sections);

}  // namespace vantrel
