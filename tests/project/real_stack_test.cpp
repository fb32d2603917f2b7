// The call graph and the stack of the four builds in the image of real projects
// (tests/fixtures/real/, whose README explains each figure): what the caller table alone got
// wrong on them, and what the graph merged with the compiled code gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_run.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReportRun;
using testing::RunReportIn;

// The report of a fixture's program unit with --calls, as JSON and as text.
struct StackRun {
  json graph;
  std::string text;
  int status = 0;
};

StackRun RunCalls(const char* folder, const char* project) {
  const fs::path dir = fs::path(VANTREL_FIXTURES_DIR) / "real" / folder;
  // Relative paths run in the fixture's folder: on Windows an absolute POSIX path would be taken
  // for an option.
  const std::vector<std::string> files = {std::string(project) + ".ppj",
                                          std::string(project) + ".mpas"};
  std::vector<std::string> args = {"--devices", "../../../../data/Devices.ini", "--calls"};
  std::vector<std::string> jsonArgs = args;
  jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
  jsonArgs.insert(jsonArgs.end(), files.begin(), files.end());
  args.insert(args.end(), files.begin(), files.end());
  StackRun run;
  const ReportRun asJson = RunReportIn(dir, jsonArgs);
  run.graph = json::parse(asJson.out)["callGraph"];
  const ReportRun asText = RunReportIn(dir, args);
  run.text = asText.out;
  run.status = asText.status;
  return run;
}

json Root(const json& graph, const std::string& name) {
  for (const json& root : graph["roots"]) {
    if (root["name"] == name) return root;
  }
  return nullptr;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// 8-bit solar charger: the figure is unchanged, and tick_diff, which main calls only in the
// code, now has its caller.
TEST(RealStack, SolarChargerKeepsThreeOfEightAndTickDiffHasItsCaller) {
  const StackRun run = RunCalls("solar", "SolarCharger");
  EXPECT_EQ(run.graph["worstCase"]["levels"], 3);
  EXPECT_EQ(run.graph["stackLevels"], 8);
  EXPECT_EQ(Root(run.graph, "main")["depth"], 2);
  EXPECT_EQ(Root(run.graph, "Interrupt")["depth"], 0);
  EXPECT_TRUE(Has(run.text, "  Device P12F675: 3 of 8 levels")) << run.text;
  bool found = false;
  for (const json& edge : run.graph["edges"]) {
    if (edge["to"] == "tick_diff") {
      found = true;
      EXPECT_EQ(edge, json({{"from", "main"}, {"to", "tick_diff"}, {"seen", "code"}}));
    }
  }
  EXPECT_TRUE(found);
}

// 8-bit thermostat: the RTOS enters its tasks through a pushed address, so those calls come
// from the table alone; the graph keeps them.
TEST(RealStack, ThermostatIsEightOfThirtyOneWithTheTasksFromTheTable) {
  const StackRun run = RunCalls("thermostat", "ThermoController");
  EXPECT_EQ(Root(run.graph, "main")["depth"], 5);
  EXPECT_EQ(Root(run.graph, "interrupt")["depth"], 2);
  EXPECT_EQ(run.graph["worstCase"]["levels"], 8);
  EXPECT_EQ(run.graph["stackLevels"], 31);
  EXPECT_EQ(run.graph["exceedsStack"], false);
  bool taskFromTable = false;
  for (const json& edge : run.graph["edges"]) {
    if (edge["from"] == "OS_Run" && edge["to"] == "Task_Display") {
      taskFromTable = edge["seen"] == "table";
    }
  }
  EXPECT_TRUE(taskFromTable);
}

// 16-bit bootloader: the division helpers the table leaves out make main 7 deep, and the stack
// lives in RAM, so it is given in bytes along its chain.
TEST(RealStack, BootloaderIsSevenDeepThroughTheDivisionHelpersWithItsBytes) {
  const StackRun run = RunCalls("bootloader", "Bootloader30F");
  const json main = Root(run.graph, "main");
  EXPECT_EQ(main["depth"], 7);
  // The helpers the routines section lacks are named as their labels less one "_".
  EXPECT_EQ(main["deepestPath"],
            json({"main", "bootloader_main", "Bootloader_Driver_Init", "UART1_Init",
                  "_Modulus_32x32", "Modulus_32x32___testsus", "__umodsi3", "__udivsi3"}));
  EXPECT_EQ(main["path"][4], json({{"name", "_Modulus_32x32"}, {"seen", "code"}}));
  EXPECT_EQ(run.graph["stackKind"], "software");
  EXPECT_EQ(main["bytes"], 52);
  EXPECT_EQ(main["bytesPath"], main["deepestPath"]);
  EXPECT_EQ(run.graph["worstCase"]["bytes"], 52);
  // The stack has what the start-up code gives it: from the pointer it sets (MOV #2156, W15,
  // past the variables' 107 B at 0x0800) to the limit it moves into SPLIM (4095), not the
  // 2,048 - 107 B the device's data RAM leaves.
  EXPECT_EQ(run.graph["room"], 1939);
  EXPECT_EQ(run.graph["roomFrom"], "startupCode");
  EXPECT_EQ(run.graph["stackStart"], 2156);
  EXPECT_EQ(run.graph["stackLimit"], 4095);
  EXPECT_TRUE(Has(run.text, "= 52 B of 1,939 B free\n")) << run.text;
  EXPECT_TRUE(Has(run.text, "  Room for the stack: from the start-up code (stack pointer 0x086C, "
                            "limit 0x0FFF)\n"))
      << run.text;
}

// The bootloader's listing with its start-up code's lines changed: from, to.
void ChangeStartup(testing::TempFolder& folder, const std::string& from, const std::string& to) {
  std::string text = testing::ReadText(folder.Root() / "Bootloader30F.lst");
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  folder.Write("Bootloader30F.lst", text);
}

// A limit the start-up code sets below what the stack needs fails the check, whatever RAM the
// device has.
TEST(RealStack, BytesBeyondTheStartUpCodesLimitFailTheCheck) {
  testing::TempFolder folder("vantrel_limit");
  folder.CopyFrom(fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader");
  // 2,200 - 2,156 = 44 B for a stack that needs 52.
  ChangeStartup(folder, "MOV\t#4095, W0", "MOV\t#2200, W0");
  // The shipped table, copied beside the build: a relative path reads on every platform.
  folder.Write("Devices.ini", testing::ReadText(testing::kShippedDevices));
  const ReportRun run =
      RunReportIn(folder.Root(), {"--devices", "Devices.ini", "--calls", "--check",
                                  "Bootloader30F.ppj", "Bootloader30F.mpas"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(Has(run.out, "= 52 B of 44 B free: 8 B too many")) << run.out;
  EXPECT_TRUE(Has(run.err, "more than the 44 B between the start-up code's stack pointer and "
                           "its limit"))
      << run.err;
}

// A part whose RAM the variables nearly fill: the stack's bytes beyond what is left are a
// failed --check, as levels beyond a hardware stack are.
TEST(RealStack, BytesBeyondTheRoomLeftFailTheCheck) {
  testing::TempFolder folder("vantrel_room");
  folder.CopyFrom(fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader");
  // Start-up code that sets no limit: the room is then the device's data RAM less the
  // variables'.
  ChangeStartup(folder, "MOV\tWREG, SPLIM", "NOP");
  // The shipped entry, with 150 bytes of RAM: 107 of them the variables'.
  folder.Write("Small.ini",
               "[P30F4013]\nStack=software\nRamBytes=150\nDataRam=0x0800-0x0FFF\n"
               "DataSpaceEnd=0x1000\n");
  const ReportRun run =
      RunReportIn(folder.Root(), {"--devices", "Small.ini", "--calls", "--check",
                                  "Bootloader30F.ppj", "Bootloader30F.mpas"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(Has(run.out, "= 52 B of 43 B free: 9 B too many")) << run.out;
  EXPECT_TRUE(Has(run.err, "check failed")) << run.err;
}

// 16-bit network stack without a caller table: the code alone gives the roots and the chains,
// never "0 levels".
TEST(RealStack, NetworkStackWithoutACallerTableIsSixteenDeepFromTheCodeOnly) {
  const StackRun run = RunCalls("netstack", "NetStack");
  EXPECT_EQ(run.graph["error"], nullptr);
  EXPECT_EQ(run.graph["rootsFrom"], "code");
  ASSERT_EQ(run.graph["roots"].size(), 3u);
  EXPECT_EQ(run.graph["roots"][0]["name"], "main");
  EXPECT_EQ(run.graph["roots"][0]["depth"], 16);
  EXPECT_EQ(Root(run.graph, "Interrupt_Timer2")["depth"], 0);
  EXPECT_EQ(Root(run.graph, "Interrupt_PinChange")["depth"], 1);
  EXPECT_EQ(run.graph["roots"][0]["bytes"], 1042);
  EXPECT_EQ(Root(run.graph, "Interrupt_Timer2")["bytes"], 18);
  EXPECT_EQ(Root(run.graph, "Interrupt_PinChange")["bytes"], 14);
  EXPECT_EQ(run.graph["worstCase"]["bytes"], 1074);
  // From the start-up code: MOV #9584, W15 (past the variables' 5,488 B at 0x1000) to the
  // SPLIM of 32767; the device's data RAM less the variables' would be 47,760.
  EXPECT_EQ(run.graph["room"], 23183);
  EXPECT_EQ(run.graph["roomFrom"], "startupCode");
  EXPECT_TRUE(Has(run.text, "  From the compiled code only")) << run.text;
  EXPECT_TRUE(Has(run.text, "stack (in RAM): main 1,042 B + Interrupt_Timer2 18 B + "
                            "Interrupt_PinChange 14 B = 1,074 B of 23,183 B free"))
      << run.text;
  EXPECT_FALSE(Has(run.text, "0 levels")) << run.text;
}

// Without a caller table a routine that is no "Interrupt..." is a root when its unit declares
// it with iv, once the project was analysed: the network stack with its timer's interrupt
// renamed Timer2_Tick.
TEST(RealStack, AnInterruptDeclaredWithIvIsARootWhenTheProjectWasAnalysed) {
  testing::TempFolder folder("vantrel_iv");
  folder.CopyFrom(fs::path(VANTREL_FIXTURES_DIR) / "real" / "netstack");
  for (const char* file : {"NetStack.lst", "Net_Timer.mpas"}) {
    std::string text = testing::ReadText(folder.Root() / file);
    for (std::size_t at = text.find("Interrupt_Timer2"); at != std::string::npos;
         at = text.find("Interrupt_Timer2", at)) {
      text.replace(at, std::string("Interrupt_Timer2").size(), "Timer2_Tick");
    }
    folder.Write(file, text);
  }
  const auto roots = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"--format", "json", "--calls", "NetStack.ppj", "NetStack.mpas"});
    const ReportRun run = RunReportIn(folder.Root(), options);
    EXPECT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    std::vector<std::string> names;
    for (const json& root : report["callGraph"]["roots"]) names.push_back(root["name"]);
    return names;
  };
  EXPECT_EQ(roots({}), (std::vector<std::string>{"main", "Interrupt_PinChange"}));
  EXPECT_EQ(roots({"--project"}),
            (std::vector<std::string>{"main", "Interrupt_PinChange", "Timer2_Tick"}));
}

}  // namespace
}  // namespace vantrel
