// A listing of 200 MB, as a large project's build leaves it: the report reads and analyses it
// with its peak memory within a small multiple of the file's size.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hardening_support.h"

namespace vantrel::hardening {
namespace {

constexpr std::size_t kListingBytes = 200u << 20;
constexpr std::size_t kRoutines = 60000;
// Peak resident memory of the whole report run over the listing's size. The lines are views
// (16 bytes each, one per 45 bytes of this listing) into the file's bytes, held once; the
// tables of routines and variables and the program itself come on top (about 1.5 in all).
constexpr double kMaxMemoryPerListingByte = 2.0;

std::string ModuleOf(std::size_t routine) { return routine < 3 ? "Motor" : "Lib"; }

// Routine blocks of the code part (label, marker, instructions) up to the size, then both
// sections with one routine and one variable per block. Three routines belong to Motor.
std::size_t WriteLargeListing(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::string chunk;
  std::size_t written = 0;
  const auto flush = [&] {
    written += std::fwrite(chunk.data(), 1, chunk.size(), file);
    chunk.clear();
  };
  const std::size_t sectionBytes = kRoutines * 2 * 40;
  const std::size_t perRoutine = (kListingBytes - sectionBytes) / kRoutines;
  for (std::size_t r = 0; r < kRoutines; ++r) {
    const std::string name = ModuleOf(r) + "_R" + std::to_string(r);
    const std::size_t blockStart = chunk.size();
    chunk +=
        name + ":\r\n;" + ModuleOf(r) + ".mpas," + std::to_string(r + 10) + " :: \t\tbegin\r\n";
    const std::string instruction =
        "0x" + std::to_string(1000 + r) + "\t0x0000\t\tMOVF       " + name + "_v+0, 0\r\n";
    while (chunk.size() - blockStart + instruction.size() <= perRoutine) chunk += instruction;
    if (chunk.size() > (4u << 20)) flush();
  }
  chunk += "//** Routines locations **\r\n//ADDRESS    SIZE    PROCEDURE\r\n//----------\r\n";
  for (std::size_t r = 0; r < kRoutines; ++r) {
    chunk += "0x0000      [4]    " + ModuleOf(r) + "_R" + std::to_string(r) + "\r\n";
  }
  chunk += "//** Variables locations **\r\n//ADDRESS    SIZE    VARIABLE\r\n//----------\r\n";
  for (std::size_t r = 0; r < kRoutines; ++r) {
    chunk += "0x0100      [1]    " + ModuleOf(r) + "_R" + std::to_string(r) + "_v\r\n";
  }
  flush();
  std::fclose(file);
  return written;
}

TEST(LargeListing, Of200MegabytesIsAnalysedWithinASmallMultipleOfItsSizeInMemory) {
  if (kUnderSanitizers) GTEST_SKIP() << "peak memory is the sanitizers' here, not the program's";
  ScratchFolder folder;
  folder.Write("P.ppj", "[DEVICE]\r\nName=Big\r\n");
  folder.Write("P.ppj_callertable.txt", "main\r\n");
  folder.Write("Motor.mpas",
               "unit Motor;\r\nimplementation\r\nprocedure R0;\r\nbegin\r\n  R1;\r\nend;\r\n"
               "procedure R1;\r\nbegin\r\nend;\r\nprocedure R2;\r\nbegin\r\nend;\r\nend.\r\n");
  const std::size_t size = WriteLargeListing(folder.Path("P.lst"));
  ASSERT_GE(size, 200u * 1000 * 1000);

  const auto run = RunChild({ReportProgram(), "--hide-file", folder.Path("none"),
                             folder.Path("P.ppj"), folder.Path("Motor.mpas")},
                            folder.Path("out.txt"), folder.Path("err.txt"));
  ASSERT_TRUE(run.has_value()) << "cannot run " << ReportProgram();
  const std::string out = ReadText(folder.Root() / "out.txt");
  ASSERT_EQ(run->exitStatus, 0) << ReadText(folder.Root() / "err.txt");
  EXPECT_NE(out.find("Unit Routines\n  R0\n  R1\n  R2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Other Routines called from Routine\n    R1\n"), std::string::npos) << out;

  // Wine keeps no memory counters of a process that has ended.
  if (run->peakRssKb == 0) GTEST_SKIP() << "the system reports no peak memory of the report";
  const double peakBytes = static_cast<double>(run->peakRssKb) * 1024.0;
  const double perByte = peakBytes / static_cast<double>(size);
  RecordProperty("peak_rss_mb", static_cast<int>(peakBytes / 1048576.0));
  std::printf("listing %zu MB, peak memory of the report %.0f MB (%.2f times the listing)\n",
              size >> 20, peakBytes / 1048576.0, perByte);
  EXPECT_LE(perByte, kMaxMemoryPerListingByte);
}

}  // namespace
}  // namespace vantrel::hardening
