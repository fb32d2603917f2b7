#pragma once
// One build as read from disk: the files of the project, the listing's tables with their name
// indexes, the caller table and the unit's source state. Reading a build gives one of these,
// which nothing changes afterwards: the window, the report and their jobs share it as
// std::shared_ptr<const AnalysisModel>, and every analysis is a function of it.
//
// Each file is a part of its own with its own state: a missing or damaged file is that part's
// failure, and the parts that do not need it are read all the same.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/device_info.h"
#include "model/listing_tables.h"
#include "model/project_paths.h"
#include "model/unit_state.h"
#include "support/errors.h"
#include "support/ini_document.h"
#include "support/read_once.h"
#include "support/string_list.h"
#include "support/text_file.h"

namespace vantrel {

struct AnalysisModel {
  ProjectPaths Paths;

  // The project file, read once: the device's name, the units of [FILES] and the folders of
  // [SEARCH_PATH] all come from this document. Missing: there is no such file (a listing is
  // still enough to report on). Error: it is there but could not be read (a folder, a FIFO, a
  // file the system will not open): the build then knows no device, and says why.
  bool ProjectFileMissing = false;
  std::optional<Failure> ProjectFileError;
  IniDocument ProjectSettings;
  // "DEVICE"/"Name" of the project file; empty when it gives none.
  std::string DeviceName;
  // The device's facts, looked up once in the device table the run read; unknown without a
  // table or a matching section. DeviceWarnings: what the table's reading said of it.
  DeviceInfo Device;
  std::vector<std::string> DeviceWarnings;
  // The variables left out of the listing's tables; read at start-up for the project's device.
  StringList HideList;

  // The listing. Missing: there was no file to read (Error then says why it could not be
  // opened). Error: it could not be read, or its analysis failed; the tables are then as far as
  // the analysis came. Read: read and analysed whole. None of them: not read yet.
  bool ListingMissing = false;
  std::optional<Failure> ListingError;
  bool ListingRead = false;
  // The listing stops before one of its sections: the build was still writing it, or the file
  // is a copy cut off. Error then says where it ends.
  bool ListingCutShort = false;
  StringList ListingLines;
  // How the listing's text was read; Nul: a NUL byte ended the lines there, and the rest of the
  // file (the tables, or part of the code) is not in ListingLines.
  TextFacts ListingFacts;
  ListingTables Listing;

  // The caller table. Some projects are built without one: a file that cannot be read leaves
  // the lines empty and CallerTableMissing set, with the reason when the file is there (a
  // folder, say, or one the system will not open). The calls then come from the compiled code
  // alone.
  StringList CallerTableLines;
  bool CallerTableMissing = false;
  std::optional<std::string> CallerTableUnread;
  // How the caller table's text was read; Nul: the roots and calls after it are not in the lines.
  TextFacts CallerTableFacts;

  // The unit's source, normalised, with its routines located in the listing's tables. Read
  // only against a listing that was read whole: its routines come from the tables. Error: the
  // source could not be loaded or its analysis failed. After a listing that failed, the unit
  // of the build before is kept here, not read again (UnitRead false).
  bool UnitRead = false;
  std::optional<Failure> UnitError;
  UnitState Unit;

  // Every unit's file this build read, by path: the unit above and those the project's analysis
  // reaches ([FILES], "uses", the listing's modules), each read once however many ask for it.
  // Shared by the copies of a build that keep its files.
  std::shared_ptr<ReadOnce<UnitSource>> Sources = std::make_shared<ReadOnce<UnitSource>>();

  // What the user must be told of how the files were read, each naming its file: a NUL byte
  // that ended a file's text, a file that is there but was not read (a folder, a FIFO). The
  // figures hold what was read; these say what was not.
  std::vector<std::string> ReadingNotes;
};

}  // namespace vantrel
