#pragma once
// All the state of one reload: the files read, the listing tables, the unit's source state
// and the last routine's results. The main window owns one; the report command and the tests
// own theirs. The reload fills it step by step; each step takes only the parts it reads
// (const) and writes.

#include "model/listing_tables.h"
#include "model/project_paths.h"
#include "model/routine_results.h"
#include "model/unit_state.h"
#include "support/string_list.h"

namespace vantrel {

struct AnalysisModel {
  ProjectPaths Paths;
  StringList ListingLines;
  StringList CallerTableLines;
  // The caller table could not be opened (a project built without one, or a file the build
  // has not written): the calls then come from the compiled code alone.
  bool CallerTableMissing = false;
  StringList HideList;
  ListingTables Listing;
  UnitState Unit;
  RoutineResults Results;
};

}  // namespace vantrel
