// A unit's routines on the builds in the image of real projects (tests/fixtures/real/, whose
// README explains each case): the locals a 16-bit routine keeps on its stack or in registers,
// a record's field named like a global, and a pin's 0-byte alias searched as a global.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReportRun;
using testing::RunReportIn;

// The report of one unit of a fixture, with the options given before the files.
ReportRun RunUnit(const char* folder, const char* project, const char* unit,
              std::vector<std::string> options) {
  // Relative paths, run in the fixture's folder: on Windows an absolute POSIX path would be
  // taken for an option.
  options.push_back(std::string(project) + ".ppj");
  options.push_back(unit);
  return RunReportIn(fs::path(VANTREL_FIXTURES_DIR) / "real" / folder, options);
}

json Routine(const json& report, const std::string& name) {
  for (const json& routine : report["routines"]) {
    if (routine["name"] == name) return routine;
  }
  return nullptr;
}

std::vector<std::string> Names(const json& list) {
  std::vector<std::string> names;
  for (const json& name : list) names.push_back(name.get<std::string>());
  return names;
}

// The TCP handler declares eleven locals; the 16-bit listing's variables section lists none of
// them. Its code notes j in W4 and iBuffer in W5, and its markers name seven more, which live
// in the frame that LNK #24 opens; only Checksum and Reserved leave no trace.
TEST(RealRoutines, TheTcpHandlersLocalsLiveInRegistersAndItsFrameNotEliminated) {
  const ReportRun run = RunUnit("netstack", "NetStack", "Net_Tcp.mpas", {"--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json handler = Routine(json::parse(run.out), "Eth_Tcp_Process");
  ASSERT_TRUE(handler.is_object()) << run.out.substr(0, 400);
  EXPECT_EQ(Names(handler["parameters"]), (std::vector<std::string>{"arg"}));
  EXPECT_EQ(Names(handler["localVariables"]),
            (std::vector<std::string>{"AckNum", "DataLen", "Flags", "HeaderLen", "iBuffer", "j",
                                      "LocalCount", "SeqNum", "Window"}));
  EXPECT_EQ(Names(handler["eliminatedLocals"]),
            (std::vector<std::string>{"Checksum", "Reserved"}));
  EXPECT_EQ(handler["localHomes"],
            json({{"AckNum", "frame"}, {"DataLen", "frame"}, {"Flags", "frame"},
                  {"HeaderLen", "frame"}, {"LocalCount", "frame"}, {"SeqNum", "frame"},
                  {"Window", "frame"}, {"iBuffer", "W5"}, {"j", "W4"}}));
  // A routine of the unit without a frame or a note keeps its lists as they were.
  const json sender = Routine(json::parse(run.out), "Eth_Tcp_Send");
  EXPECT_EQ(sender["localHomes"], json::object());

  const ReportRun text = RunUnit("netstack", "NetStack", "Net_Tcp.mpas", {});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  Kept by the compiled code, not in the variables section: AckNum "
                          "(frame) DataLen (frame) Flags (frame) HeaderLen (frame) LocalCount "
                          "(frame) SeqNum (frame) Window (frame) iBuffer (W5) j (W4)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  Eliminated Local Vars of Routine\n    Checksum\n    Reserved\n"),
            std::string::npos)
      << text.out;
}

// tcp_sockets[j].Dest_Mac is a field of a socket record; Net_Arp's global dest_mac is used by
// Eth_Arp_Request alone. Net_Ip.ip_id names unit Net_Ip's global through its unit.
TEST(RealRoutines, ARecordsFieldIsNoGlobalAUnitsQualifiedNameIs) {
  const ReportRun tcp = RunUnit("netstack", "NetStack", "Net_Tcp.mpas",
                            {"--format", "json", "--global", "dest_mac", "--global", "ip_id"});
  ASSERT_EQ(tcp.status, 0) << tcp.err;
  const json report = json::parse(tcp.out);
  EXPECT_EQ(report["globalUsers"]["dest_mac"], json::array());
  EXPECT_EQ(report["globalUsers"]["ip_id"], json({"Eth_Tcp_Process"}));
  const json handler = Routine(report, "Eth_Tcp_Process");
  const std::vector<std::string> globals = Names(handler["usedGlobals"]);
  EXPECT_EQ(std::count(globals.begin(), globals.end(), "dest_mac"), 0);
  EXPECT_EQ(std::count(globals.begin(), globals.end(), "tcp_sockets"), 1);

  const ReportRun arp =
      RunUnit("netstack", "NetStack", "Net_Arp.mpas", {"--format", "json", "--global", "dest_mac"});
  ASSERT_EQ(arp.status, 0) << arp.err;
  EXPECT_EQ(json::parse(arp.out)["globalUsers"]["dest_mac"], json({"Eth_Arp_Request"}));
}

// PWM_SIG is GPIO's bit 2 under a name of its own: a row of size 0, which no table of the
// analysis holds as a variable. The search finds the interrupt that toggles it and says what
// it is; the memory figures stay as they were.
TEST(RealRoutines, APinsAliasIsSearchedAndSaidToBeOne) {
  const ReportRun run = RunUnit("solar", "SolarCharger", "SolarCharger.mpas",
                            {"--format", "json", "--global", "PWM_SIG", "--global", "NoSuch"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ(report["globalUsers"]["PWM_SIG"], json({"Interrupt"}));
  EXPECT_EQ(report["unknownGlobals"], json({"NoSuch"}));
  EXPECT_EQ(report["aliasGlobals"], json({{"PWM_SIG", 5}}));
  EXPECT_EQ(report["variableTable"].size(), 61u);

  const ReportRun text =
      RunUnit("solar", "SolarCharger", "SolarCharger.mpas", {"--global", "pwm_sig"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Routines using Global Identifier \"pwm_sig\"\n  Interrupt\n  (a 0-byte "
                          "alias at 0x0005: a name for a pin or a bit, no variable; its users are "
                          "the routines that name it)\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("not a global of this listing"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace vantrel
