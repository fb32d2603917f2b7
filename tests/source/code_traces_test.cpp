// What a routine's lists take from beyond its own text: the locals a 16-bit routine's compiled
// code keeps in a register or in its frame (the variables section lists none of them), and the
// record fields that a "." sets apart from the globals.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "source/routine_analysis.h"
#include "source_test_support.h"
#include "testing/linear_name_lookup.h"

namespace vantrel {
namespace {

using testing::LinearNameLookup;
using testing::ListsOf;
using testing::SixLists;
using testing::WorkModel;

// Checks how AnalyseRoutine sorts the names of one routine when its text alone does not settle the
// matter. Each test builds a small WorkModel from source lines, fills the listing's tables by
// hand, calls AnalyseRoutine with the zero-based line where the routine starts, and compares the
// lists left in model.Results. One suite varies the register and frame traces of a fixed handler,
// one test puts FLOC rows among the variables, and the last suite varies statements that contain
// dots. The two parameterised suites name their tests from the text of each case.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // Googletest accepts only letters, digits and underscores here and wants each name unique
    // within its suite, so two texts may not differ in punctuation alone: "a b" and "a-b" would
    // both give a_b. The cast matters because isalnum is undefined for a negative char.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// --- Locals kept by the compiled code ----------------------------------------------------------

// A TCP handler in the image of a 16-bit build: the variables section lists its parameter (in
// W10) and, here, one local it keeps in RAM; the rest of its declared locals live in W4, W5 or
// its frame, or nowhere.
const std::vector<std::string> kHandler = {"unit Net_Tcp;",
                                           "procedure Eth_Tcp_Process(arg: word);",
                                           "var",
                                           "  iBuffer: ^byte;",
                                           "  j: byte;",
                                           "  LocalCount, Window: word;",
                                           "  Checksum: word;",
                                           "  Kept: byte;",
                                           "begin",
                                           "  j := arg;",
                                           "  iBuffer := @eth_rx_buf;",
                                           "  LocalCount := 0;",
                                           "  Window := Kept;",
                                           "end;"};

using Homes = std::vector<std::pair<std::string, std::string>>;

// One set of traces for the fixed handler and the outcome expected of it. Each of the six locals
// declared in kHandler has to stand in exactly one of the two lists, locals or eliminated.
struct TraceCase {
  const char* what;
  std::vector<LocalTrace> traces;
  std::vector<std::string> locals, eliminated;
  // Pairs a local with a register name or the word "frame". A local known only from its row in the
  // variable table, such as Kept, gets no pair.
  Homes homes;
};

class LocalHomesTest : public ::testing::TestWithParam<TraceCase> {};

WorkModel HandlerModel(const std::vector<LocalTrace>& traces) {
  WorkModel model = testing::ModelWithLines(kHandler);
  model.Unit.UnitFile = "C:\\Net\\Net_Tcp.mpas";
  // The last two fields are the row's module and routine. The empty routine of eth_rx_buf sets it
  // apart from the handler's own variables, and the "(FARG)" row must come back as the plain
  // parameter name arg.
  model.Listing.VariableTable = {{"arg (FARG)", 2, 0x14, "Net_Tcp", "Eth_Tcp_Process"},
                                 {"Kept", 1, 0x1000, "Net_Tcp", "Eth_Tcp_Process"},
                                 {"eth_rx_buf", 1536, 0x1002, "Net_Ethernet", ""}};
  model.Listing.GlobalNames = StringList({"eth_rx_buf"});
  model.Listing.RoutineTable = {{"Eth_Tcp_Process", "Net_Tcp"}};
  model.Listing.LocalTraces = traces;
  return model;
}

// Runs each case with both the plain scans and the default lookup, since the outcome must not
// depend on how names are found. The model is built anew on each pass, so lists left by the first
// analysis cannot make the second one pass.
TEST_P(LocalHomesTest, ALocalWithATraceInTheCodeIsNoLongerEliminated) {
  const TraceCase& c = GetParam();
  for (const bool linear : {false, true}) {
    WorkModel model = HandlerModel(c.traces);
    if (linear) {
      AnalyseRoutine(model.Listing, model.Unit, 1, "Eth_Tcp_Process", model.Results,
                     LinearNameLookup(model.Listing));
    } else {
      AnalyseRoutine(model.Listing, model.Unit, 1, "Eth_Tcp_Process", model.Results);
    }
    const SixLists lists = ListsOf(model);
    EXPECT_EQ(lists.parameters, std::vector<std::string>{"arg"});
    EXPECT_EQ(lists.locals, c.locals);
    EXPECT_EQ(lists.eliminated, c.eliminated);
    // The order counts too. Homes put capitals first, so LocalCount comes before iBuffer, while
    // the list of locals ignores case and has iBuffer before LocalCount.
    EXPECT_EQ(model.Results.LocalHomes, c.homes);
    // Its own locals are never globals, wherever they live.
    EXPECT_EQ(lists.globals, std::vector<std::string>{"eth_rx_buf"});
  }
}

// Takes what varies between the cases first and lets routine and module default to the handler's.
// The braces fill LocalTrace by position, so a change to its field order has to be followed here.
LocalTrace Trace(bool frame, Homes registers, std::vector<std::string> words,
                 std::string routine = "Eth_Tcp_Process", std::string module = "Net_Tcp") {
  return LocalTrace{std::move(routine), std::move(module), frame, std::move(registers),
                    std::move(words)};
}

// Checksum is absent, which is why it stays eliminated even when there is a frame. ARG and KEPT
// are present but yield no frame home: arg is a parameter, and Kept already has a row of its own.
const std::vector<std::string> kMarkerWords = {"ARG", "BUF", "ETH_RX_BUF", "IBUFFER",
                                               "J", "KEPT", "LOCALCOUNT", "WINDOW"};  // sorted, as the reader leaves them

// In the frame case j and iBuffer have both a register note and a marker word, and the register
// wins: W4 and W5. LocalCount and Window have only the marker word, so their home is the frame. A
// note written IBUFFER is still reported under the declared spelling, iBuffer. In the last case
// one trace differs in module and the other in routine, so both must match before a trace counts.
INSTANTIATE_TEST_SUITE_P(
    Traces, LocalHomesTest,
    ::testing::Values(
        // An 8-bit build: the variables section lists every local it keeps, the code has
        // neither frames nor notes, and the lists stay what they always were.
        TraceCase{"no trace: every local the section lacks is eliminated",
                  {},
                  {"Kept"},
                  {"Checksum", "iBuffer", "j", "LocalCount", "Window"},
                  {}},
        TraceCase{"register notes alone, no frame: the markers do not count",
                  {Trace(false, {{"j", "W4"}, {"iBuffer", "W5"}}, {})},
                  {"iBuffer", "j", "Kept"},
                  {"Checksum", "LocalCount", "Window"},
                  {{"iBuffer", "W5"}, {"j", "W4"}}},
        TraceCase{"a frame: the locals its markers name live in it",
                  {Trace(true, {{"j", "W4"}, {"iBuffer", "W5"}}, kMarkerWords)},
                  {"iBuffer", "j", "Kept", "LocalCount", "Window"},
                  {"Checksum"},
                  {{"LocalCount", "frame"}, {"Window", "frame"}, {"iBuffer", "W5"}, {"j", "W4"}}},
        TraceCase{"a note's name is compared ignoring case",
                  {Trace(true, {{"IBUFFER", "W5"}}, {"LOCALCOUNT"})},
                  {"iBuffer", "Kept", "LocalCount"},
                  {"Checksum", "j", "Window"},
                  {{"LocalCount", "frame"}, {"iBuffer", "W5"}}},
        TraceCase{"the trace of a routine of that name in another module is not its own",
                  {Trace(true, {{"j", "W4"}}, kMarkerWords, "Eth_Tcp_Process", "Net_Udp"),
                   Trace(true, {}, kMarkerWords, "Eth_Tcp_Send")},
                  {"Kept"},
                  {"Checksum", "iBuffer", "j", "LocalCount", "Window"},
                  {}}),
    CaseName<TraceCase>);

// --- The compiler's cells -----------------------------------------------------------------------

// "FLOC_..." rows are cells the compiler gives a routine for its intermediate values: no source
// declares them, so they are listed apart from its locals, whatever routine has them.
TEST(CompilerCells, FlocRowsAreTheCompilersNotTheRoutinesLocals) {
  struct Case {
    const char* routine;
    std::uint32_t start;
    std::vector<std::string> locals, cells;
  };
  const std::vector<std::string> source = {"program U;",       "var flag: byte;",
                                           "procedure InitMenu;", "var",
                                           "  pos: byte;",     "begin",
                                           "  pos := flag;",   "end;",
                                           "begin",            "  InitMenu;",
                                           "end."};
  const Case cases[] = {{"InitMenu", 2, {"pos"}, {"FLOC", "tmp_FLOC"}}, {"main", 9, {}, {"i_FLOC"}}};
  for (const Case& c : cases) {
    WorkModel model = testing::ModelWithLines(source);
    model.Unit.UnitFile = "C:\\P\\U.mpas";
    // A cell's name may be FLOC itself or end in _FLOC. Each row belongs to the routine in its
    // last field, so i_FLOC must not show up for InitMenu, nor tmp_FLOC for main.
    model.Listing.VariableTable = {{"FLOC", 1, 0x20, "U", "InitMenu"},
                                   {"pos", 1, 0x21, "U", "InitMenu"},
                                   {"tmp_FLOC", 1, 0x22, "U", "InitMenu"},
                                   {"i_FLOC", 1, 0x23, "U", "main"},
                                   {"flag", 1, 0x24, "U", ""}};
    model.Listing.GlobalNames = StringList({"flag"});
    model.Listing.RoutineTable = {{"InitMenu", "U"}, {"main", "U"}};
    AnalyseRoutine(model.Listing, model.Unit, c.start, c.routine, model.Results);
    EXPECT_EQ(model.Results.LocalVariables.Lines(), c.locals) << c.routine;
    EXPECT_EQ(model.Results.CompilerCells.Lines(), c.cells) << c.routine;
    // pos has a row and so is not eliminated; flag, declared at program level, must not be taken
    // for a lost local of either routine.
    EXPECT_TRUE(model.Results.EliminatedLocals.Empty()) << c.routine;
  }
}

// --- Record fields -----------------------------------------------------------------------------

struct FieldCase {
  const char* what;
  std::vector<std::string> body;
  // Words of the body that count as names, and those among them that are globals. A field belongs
  // in neither list.
  std::vector<std::string> used, globals;
};

class RecordFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordFieldTest, AWordAfterADotIsAFieldUnlessAUnitQualifiesIt) {
  const FieldCase& c = GetParam();
  std::vector<std::string> lines = {"unit Net_Tcp;", "procedure Work;", "begin"};
  lines.insert(lines.end(), c.body.begin(), c.body.end());
  lines.push_back("end;");
  WorkModel model = testing::ModelWithLines(lines);
  model.Unit.UnitFile = "C:\\Net\\Net_Tcp.mpas";
  // The modules of the listing: the units with code, after the four pseudo-modules.
  model.Listing.ModuleList = {{"_Unknown__"}, {"_Global__"},    {"_All__"},
                              {"_All__without_Unknown"},        {"Motor"}, {"Net_Tcp"}};
  model.Listing.RoutineTable = {{"Work", "Net_Tcp"}};
  // dest_mac, Speed and count are listed so that a field of the same name would turn up as a
  // global if the dot were ignored. U1STA is not listed, so the register case expects no globals.
  model.Listing.GlobalNames =
      StringList({"dest_mac", "tcp_sockets", "Speed", "cfg", "count", "First", "Last", "Rec"});
  AnalyseRoutine(model.Listing, model.Unit, 1, "Work", model.Results);
  const SixLists lists = ListsOf(model);
  EXPECT_EQ(lists.used, c.used);
  EXPECT_EQ(lists.globals, c.globals);
}

// What stands before the dot decides. In Motor.Rec.count, Motor is a module, so Rec is looked up
// as a global; Rec is no module, so count is a field and drops out, although a global has that
// name. In First..Last the word after the second dot is still a name of its own.
INSTANTIATE_TEST_SUITE_P(
    Fields, RecordFieldTest,
    ::testing::Values(
        FieldCase{"a socket's field named like a global",
                  {"  tcp_sockets[j].Dest_Mac[0] := 1;"},
                  {"j", "tcp_sockets"},
                  {"tcp_sockets"}},
        FieldCase{"a field of a plain record", {"  cfg.Speed := 2;"}, {"cfg"}, {"cfg"}},
        FieldCase{"a unit's name qualifies its global",
                  {"  Motor.Speed := 1;"},
                  {"Motor", "Speed"},
                  {"Speed"}},
        FieldCase{"a unit's global, then its field",
                  {"  Motor.Rec.count := 1;"},
                  {"Motor", "Rec"},
                  {"Rec"}},
        FieldCase{"the unit itself qualifies its own global, in any case",
                  {"  NET_TCP.count := 1;"},
                  {"count", "NET_TCP"},
                  {"count"}},
        FieldCase{"a range's second dot is no field's",
                  {"  s := [First..Last];"},
                  {"First", "Last", "s"},
                  {"First", "Last"}},
        FieldCase{"a register's bit", {"  U1STA.OERR := 0;"}, {"U1STA"}, {}}),
    CaseName<FieldCase>);

}  // namespace
}  // namespace vantrel
