// The traces of locals in a listing's code part: which routines open a frame, which locals the
// compiler notes in a working register, and the words of a framed routine's source markers.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"

namespace vantrel {
namespace {

using testing_listing::ModelOf;

// The code part of a listing, then its routines section (rows) and an empty variables section.
std::vector<std::string> Listing(std::vector<std::string> code, std::vector<std::string> rows) {
  // The code goes first, as the labels in it are matched with the routine names listed in the
  // section below.
  std::vector<std::string> lines = std::move(code);
  lines.emplace_back(kRoutinesHeader);
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//----------------------------------------------");
  for (std::string& row : rows) lines.push_back(std::move(row));
  lines.emplace_back(kVariablesHeader);
  lines.emplace_back("//ADDRESS    SIZE    VARIABLE");
  lines.emplace_back("//----------------------------------------------");
  // Every listing built here ends with this one variable, whatever the case. kTcp reads it by the
  // same name in its MOV before the ULNK.
  lines.emplace_back("0x1000      [2]    Net_Tcp_tcp_seq");
  return lines;
}

// "Routine.Module frame|- W: name=reg ... M: WORD ..." a trace a line.
std::string Dump(const ListingTables& tables) {
  // "W:" and "M:" are written even with nothing after them, so a framed routine without notes
  // reads "Go.Beta frame W: M: BEGIN".
  std::string out;
  for (const LocalTrace& t : tables.LocalTraces) {
    out += t.Routine + "." + t.Module + (t.Frame ? " frame" : " -") + " W:";
    // Notes keep the order they have in the trace: kTcp gives j before iBuffer, as in the code,
    // while its marker words come out sorted.
    for (const auto& [name, where] : t.Registers) out += " " + name + "=" + where;
    out += " M:";
    for (const std::string& word : t.MarkerWords) out += " " + word;
    out += "\n";
  }
  return out;
}

struct TraceCase {
  const char* what;
  std::vector<std::string> code;
  std::vector<std::string> rows;
  // Empty when the listing must leave no trace at all.
  std::string traces;
};

class LocalTracesTest : public ::testing::TestWithParam<TraceCase> {};

// Runs the full analysis rather than a single step, so the routine names in the dump have already
// lost their module prefix: Net_Tcp_Eth_Tcp_Process appears as Eth_Tcp_Process.Net_Tcp.
TEST_P(LocalTracesTest, RecordsFramesNotesAndMarkerWords) {
  const TraceCase& c = GetParam();
  AnalysisModel model = ModelOf(Listing(c.code, c.rows));
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  EXPECT_EQ(Dump(model.Listing), c.traces);
}

std::string CaseName(const ::testing::TestParamInfo<TraceCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // Blanks and punctuation are not allowed in a test name; the cast keeps isalnum defined for
    // negative char values.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// LNK marks the frame. Of a note such as "j start address is: 8 (W4)" the trace keeps the name in
// the text's own case and the register in parentheses, not the 8. The label starting with L_ does
// not end the routine, so the last marker still adds SEQNUM and TCP_SEQ. Marker words are
// upper-cased and listed once, without the numbers 0 and 2.
const std::vector<std::string> kTcp = {
    "Net_Tcp_Eth_Tcp_Process:",
    ";Net_Tcp.mpas,35 :: \t\tbegin",
    "0x0D74\t0x4C7B68\t\tLNK\t#24",
    ";Net_Tcp.mpas,36 :: \t\tj := arg;",
    "; j start address is: 8 (W4)",
    "0x0D7A\t0xD038CD\t\tMOV\tW10, W4",
    ";Net_Tcp.mpas,37 :: \t\tiBuffer := @eth_rx_buf;",
    "; iBuffer start address is: 10 (W5)",
    "0x0D7C\t0x1278F4\t\tMOV\t#lo_addr(Net_Ethernet_eth_rx_buf), W5",
    ";Net_Tcp.mpas,38 :: \t\tLocalCount := 0;",
    "0x0D7E\t0xE850E7\t\tCLR\tW0",
    "0x0D80\t0x547ACD\t\tMOV\tW0, [W14+2]",
    "L_Net_Tcp_Eth_Tcp_Process1:",
    ";Net_Tcp.mpas,39 :: \t\tSeqNum := tcp_seq + 2;",
    "0x0D82\t0xD3A5A6\t\tMOV\tNet_Tcp_tcp_seq, W0",
    "0x0D84\t0x000000\t\tULNK",
    "0x0D86\t0x000000\t\tRETURN",
    "; end of Net_Tcp_Eth_Tcp_Process"};

INSTANTIATE_TEST_SUITE_P(
    Listings, LocalTracesTest,
    ::testing::Values(
        TraceCase{"a framed routine with two notes: the words after a local label count too",
                  kTcp,
                  {"0x0D74      [20]    Net_Tcp_Eth_Tcp_Process"},
                  "Eth_Tcp_Process.Net_Tcp frame W: j=W4 iBuffer=W5 M: ARG BEGIN ETH_RX_BUF "
                  "IBUFFER J LOCALCOUNT SEQNUM TCP_SEQ\n"},
        // An 8-bit routine: locals in RAM, no frame, no note: no trace at all.
        TraceCase{"an 8-bit routine leaves no trace",
                  {"_Motor_Start:", ";Motor.mpas,12 :: \t\tcount := 0;", "0x0100\tCLRF\t_count+0",
                   "0x0102\tRETURN", "; end of _Motor_Start"},
                  {"0x0100      [4]    _Motor_Start"},
                  ""},
        TraceCase{"notes without a frame keep no marker words; a note in RAM is none",
                  {"Net_Tcp_Eth_Tcp_Send:", ";Net_Tcp.mpas,50 :: \t\ti := 0;",
                   "; i start address is: 2 (W1)", "; buf start address is: 4096 (0x1000)",
                   "0x0E00\t0x000000\t\tCLR\tW1", "0x0E02\t0x000000\t\tRETURN"},
                  {"0x0E00      [4]    Net_Tcp_Eth_Tcp_Send"},
                  "Eth_Tcp_Send.Net_Tcp - W: i=W1 M:\n"},
        TraceCase{"a helper's internal entry belongs to no routine",
                  {"___udivsi3:", ";__Lib_Math.mpas,10 :: \t\tbegin", "0x0300\t0x0\t\tPUSH\tW8",
                   "Modulus_32x32___testsus:", "0x0302\t0x0\t\tLNK\t#4",
                   "; q start address is: 0 (W0)", "0x0304\t0x0\t\tRETURN"},
                  {"0x0300      [2]    ___udivsi3"},
                  ""},
        TraceCase{"traces sorted by routine, then module, ignoring case",
                  {"Zeta_Run:", ";Zeta.mpas,3 :: \t\tbegin", "0x0100\t0x0\t\tLNK\t#2",
                   "alpha_Run:", ";alpha.mpas,3 :: \t\tbegin", "0x0104\t0x0\t\tLNK\t#2",
                   "Beta_Go:", ";Beta.mpas,3 :: \t\tbegin", "0x0108\t0x0\t\tLNK\t#2"},
                  {"0x0100      [4]    Zeta_Run", "0x0104      [4]    alpha_Run",
                   "0x0108      [4]    Beta_Go"},
                  "Go.Beta frame W: M: BEGIN\nRun.alpha frame W: M: BEGIN\n"
                  "Run.Zeta frame W: M: BEGIN\n"}),
    CaseName);

}  // namespace
}  // namespace vantrel
