// The report's content as values, before any format draws it: what the sections hold and how
// they agree with each other.

#include "content/report_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project_fixture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using testing::ExampleDir;

// Leaves the section flags untouched, so each test switches on just the parts it is about and can
// replace a path before building.
ReportRequest ExampleRequest() {
  ReportRequest request;
  request.files = {(ExampleDir() / "Blinker.ppj").string(), (ExampleDir() / "Motor.mpas").string()};
  request.hideFile = (ExampleDir() / "RamSizes_ToHide.txt").string();
  request.deviceFile = (fs::path(VANTREL_SOURCE_DIR) / "data" / "Devices.ini").string();
  return request;
}

// Turns on the sections together and checks them against each other rather than against fixed
// figures. ASSERT guards what later lines index or dereference; EXPECT lets the remaining checks
// run on.
TEST(ReportContent, TheExampleWithEverySectionHoldsConsistentFigures) {
  ReportRequest request = ExampleRequest();
  request.calls = request.memory = request.compiled = request.check = true;
  // The unknown name is given twice on purpose: it yields two entries in the globals but a single
  // one in the list of unknown names.
  request.globals = {"MotorSpeed", "NoSuchGlobal", "NoSuchGlobal"};
  const Report report = BuildReport(request);

  // Stops here on failure, because the checks below read through report.build.
  ASSERT_TRUE(report.reloadCompleted);
  EXPECT_FALSE(report.error);
  // One routine report per routine of the unit, in the unit's order, each analysed.
  ASSERT_EQ(report.routines.size(), report.build->Unit.UnitRoutines.Count());
  for (std::size_t i = 0; i < report.routines.size(); ++i) {
    EXPECT_EQ(report.routines[i].name, report.build->Unit.UnitRoutines[i]);
    EXPECT_FALSE(report.routines[i].error) << report.routines[i].name;
  }

  // The users of a global are exactly the routines whose own analysis found it.
  ASSERT_EQ(report.globals.size(), 3u);
  const GlobalReport& speed = report.globals[0];
  EXPECT_TRUE(speed.isGlobal);
  EXPECT_FALSE(speed.error);
  EXPECT_FALSE(speed.users.Empty());
  // Comparing the two lookups as booleans catches both mistakes: a routine that uses the global
  // but is not listed, and one listed without using it. An index of zero or more means found.
  for (const RoutineReport& routine : report.routines) {
    EXPECT_EQ(speed.users.IndexOf(routine.name) >= 0,
              routine.usedGlobals.IndexOf("MotorSpeed") >= 0)
        << routine.name;
  }
  // An unknown name still takes its place in the request's order, marked as no global and without
  // users, instead of failing the report.
  EXPECT_FALSE(report.globals[1].isGlobal);
  EXPECT_TRUE(report.globals[1].users.Empty());
  // Asked twice, said once.
  EXPECT_EQ(report.unknownGlobals, std::vector<std::string>{"NoSuchGlobal"});

  // The call graph judged against the device, and --check's verdict from it.
  ASSERT_TRUE(report.calls);
  EXPECT_FALSE(report.calls->error);
  EXPECT_TRUE(report.calls->hasCallerTable);
  EXPECT_TRUE(report.calls->worst.HasRoots);
  EXPECT_EQ(report.calls->deviceName, report.deviceName);
  ASSERT_TRUE(report.checkFailures);
  // Judging the same call section again must give the same reasons, whether or not there are any.
  EXPECT_EQ(*report.checkFailures, StackCheckFailures(*report.calls));

  // Each module's data RAM is its own variables' and its routines', largest first.
  ASSERT_TRUE(report.memory);
  EXPECT_FALSE(report.memory->error);
  // Only the totals are compared: a routine's bytes dropped, or added to two modules, would make
  // the sums differ.
  std::uint64_t summed = 0;
  for (const ModuleRam& m : report.memory->ram.ByModule) summed += m.Bytes;
  for (const RoutineRam& r : report.memory->ram.ByRoutine) summed += r.Bytes;
  std::uint64_t shared = 0;
  for (const auto& [module, bytes] : report.memory->dataRamOfModules) shared += bytes;
  EXPECT_EQ(shared, summed);
  // The comparison is strict, as is_sorted requires, so modules of equal size may stand in either
  // order.
  EXPECT_TRUE(std::is_sorted(report.memory->dataRamOfModules.begin(),
                             report.memory->dataRamOfModules.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; }));

  // The cross-check covers the unit's analysed routines and counts those that differ.
  ASSERT_TRUE(report.compiled);
  // Without this, a cross-check that found no code at all could still agree with itself below.
  EXPECT_GT(report.compiled->blocks, 0u);
  EXPECT_EQ(report.compiled->routines.size(), report.routines.size());
  EXPECT_EQ(report.compiled->differing,
            static_cast<std::size_t>(
                std::count_if(report.compiled->routines.begin(), report.compiled->routines.end(),
                              [](const CompiledRow& row) { return row.differs; })));
  EXPECT_FALSE(report.project);
}

TEST(ReportContent, OnlyTheSectionsAskedForAreBuilt) {
  const Report plain = BuildReport(ExampleRequest());
  EXPECT_TRUE(plain.reloadCompleted);
  // Absent is not the same as empty: checkFailures without a value means no check was asked for,
  // while an empty list means the check passed.
  EXPECT_FALSE(plain.calls || plain.memory || plain.compiled || plain.project ||
               plain.checkFailures);

  // The summary needs the stack and the memory, but no routine is analysed for it.
  ReportRequest summary = ExampleRequest();
  // No other flag is set, so the call and memory sections found below come from the summary alone.
  summary.summary = true;
  const Report lines = BuildReport(summary);
  EXPECT_TRUE(lines.calls && lines.memory);
  EXPECT_TRUE(lines.routines.empty());
}

TEST(ReportContent, AMissingProjectIsTheReportsErrorAndBuildsNoSection) {
  ReportRequest request = ExampleRequest();
  // Only the project path is wrong; the unit is the one the other tests use.
  request.files = {(ExampleDir() / "NoSuch.ppj").string(), (ExampleDir() / "Motor.mpas").string()};
  // Both sections are requested, so their absence below is due to the failed load and not to their
  // flags.
  request.calls = request.memory = true;
  const Report report = BuildReport(request);
  EXPECT_FALSE(report.reloadCompleted);
  ASSERT_TRUE(report.error);
  EXPECT_NE(report.error->find("NoSuch.ppj"), std::string::npos) << *report.error;
  EXPECT_FALSE(report.calls || report.memory);
}

// One row of the table below; an empty list of reasons means the stack passes.
struct CheckCase {
  const char* name;
  CallsSection calls;
  std::vector<std::string> reasons;
};

// Builds a call section by hand, without a project. A stackLevels of 0 stands for no hardware
// stack: the stack keeps its default and no verdict is set, so only bytes against room can fail.
CallsSection Judged(std::optional<std::uint32_t> levels, std::optional<std::uint64_t> bytes,
                    std::optional<std::uint64_t> room, std::uint32_t stackLevels) {
  CallsSection calls;
  // Otherwise every case would be reported as a call graph without a root.
  calls.worst.HasRoots = true;
  calls.worst.Levels = levels;
  calls.worst.Bytes = bytes;
  calls.room = room;
  if (stackLevels > 0) {
    calls.stack.Kind = StackKind::Hardware;
    calls.stack.Levels = stackLevels;
  }
  // The verdict comes from the real JudgeStack, so the hardware cases exercise it together with
  // StackCheckFailures.
  if (levels && stackLevels > 0) calls.verdict = JudgeStack(calls.worst, calls.stack);
  return calls;
}

TEST(ReportContent, StackCheckFailuresSayWhyTheStackMayOverflow) {
  CallsSection noGraph;
  noGraph.error = "the caller table is damaged";
  CallsSection noRoot;
  // The limits themselves still fit: 8 levels on a stack of 8 and 1200 bytes in a room of 1200
  // give no reason, while 10 levels on 8 are over by 2.
  const std::vector<CheckCase> cases = {
      {"NoGraph",
       noGraph,
       {"the stack cannot be checked without a call graph: the caller table is damaged"}},
      {"NoRoot", noRoot, {"the stack cannot be checked: the call graph has no root"}},
      {"Fits", Judged(5, std::nullopt, std::nullopt, 8), {}},
      {"Exactly", Judged(8, std::nullopt, std::nullopt, 8), {}},
      {"BeyondTheHardwareStack",
       Judged(10, std::nullopt, std::nullopt, 8),
       {"the worst case of 10 levels exceeds the hardware stack of 8 levels by 2"}},
      {"BeyondTheRoomInRam",
       Judged(3, 1500, 1200, 0),
       {"the stack in RAM needs 1,500 B at worst, more than the 1,200 B of data RAM the "
        "variables leave free"}},
      {"WithinTheRoomInRam", Judged(3, 1200, 1200, 0), {}},
  };
  for (const CheckCase& c : cases) {
    EXPECT_EQ(StackCheckFailures(c.calls), c.reasons) << c.name;
  }
}

}  // namespace
}  // namespace vantrel
