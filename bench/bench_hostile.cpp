// Inputs built to cost more than their size, each against the same number of bytes in a benign
// form: the pairs show that the cost stays linear (the hostile side within a small factor of the
// benign one). A JSON report for the diff with arrays of many objects; project files whose
// [FILES] section, unit folders or module names grow large; INI files of millions of lines or
// sections.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diff/build_snapshot.h"
#include "model/listing_tables.h"
#include "reading/project_units.h"
#include "support/ini_document.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// --- The diff's JSON reading ------------------------------------------------------------------

constexpr std::size_t kGlobals = 160000;

// A report whose globals are kGlobals objects (hostile: the callback parser rescanned the parent
// at the end of each), or the same bytes as strings of an array the reader skips (benign).
std::string Report(bool objects) {
  std::string items;
  for (std::size_t i = 0; i < kGlobals; ++i) {
    std::string object = "{\"name\": \"Global" + std::to_string(i) +
                         "\", \"size\": 2, \"address\": " + std::to_string(i * 2) +
                         ", \"module\": \"Module\"}";
    if (!objects) {
      // The same length, as a string without quotes inside.
      for (char& c : object) c = c == '"' ? '\'' : c;
      object.front() = '"';
      object.back() = '"';
    }
    if (i > 0) items += ", ";
    items += object;
  }
  const std::string globals = objects ? items : std::string();
  const std::string padding = objects ? std::string() : items;
  return "{\"padding\": [" + padding +
         "], \"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [], \"globals\": [" + globals +
         "]}, \"rom\": {\"bytes\": 1, \"routines\": []}}}";
}

void BM_DiffJson(benchmark::State& state) {
  const std::string text = Report(state.range(0) != 0);
  for (auto _ : state) {
    const vantrel::BuildSnapshot build = vantrel::SnapshotFromJson(text, "report.json");
    benchmark::DoNotOptimize(build.ramBytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(state.range(0) != 0 ? "hostile: 160k global objects" : "benign: same bytes");
}
BENCHMARK(BM_DiffJson)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// --- [FILES] ------------------------------------------------------------------------------------

constexpr std::size_t kFilesEntries = 100000;

// The entries in [FILES] (hostile: each looked up by its key) or in another section (benign).
std::string FilesProject(bool inFiles) {
  std::string text = inFiles ? "[FILES]\r\n" : "[OTHER]\r\n";
  text += "Count=" + std::to_string(kFilesEntries) + "\r\n";
  for (std::size_t i = kFilesEntries; i-- > 0;) {
    text += "File" + std::to_string(i) + "=Unit" + std::to_string(i) + ".mpas\r\n";
  }
  return text;
}

void BM_FilesSection(benchmark::State& state) {
  vantrel::testing::TempFolder folder("vantrel_bench_hostile");
  const std::string project = folder.Write("P.ppj", FilesProject(state.range(0) != 0));
  for (auto _ : state) {
    const vantrel::ProjectUnitSettings settings = vantrel::ReadProjectUnitSettings(project);
    benchmark::DoNotOptimize(settings.Files.Files.data());
  }
  state.SetLabel(state.range(0) != 0 ? "hostile: 100k [FILES] entries"
                                     : "benign: same bytes in another section");
}
BENCHMARK(BM_FilesSection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// --- Unit folders -------------------------------------------------------------------------------

constexpr std::size_t kUnits = 16000;

// kUnits units, each in a folder of its own (hostile: every folder is a new folder to look in)
// or all in one folder (benign); [FILES] names them all.
struct UnitsOnDisk {
  explicit UnitsOnDisk(bool ownFolders) {
    for (std::size_t i = 0; i < kUnits; ++i) {
      const std::string name = "U" + std::to_string(i) + ".mpas";
      const std::string entry = ownFolders ? "d" + std::to_string(i) + "/" + name : name;
      folder.Write(entry, "unit U;\r\nend.\r\n");
      files.Files.push_back(entry);
    }
    files.Usable = true;
  }
  vantrel::testing::TempFolder folder{"vantrel_bench_hostile"};
  vantrel::FilesSection files;
};

void BM_UnitFolders(benchmark::State& state) {
  const UnitsOnDisk disk(state.range(0) != 0);
  const std::string project = disk.folder.Path("P.ppj");
  for (auto _ : state) {
    const auto units = vantrel::FindProjectUnits(project, disk.files, {});
    benchmark::DoNotOptimize(units.data());
  }
  state.SetLabel(state.range(0) != 0 ? "hostile: 16k units, a folder each"
                                     : "benign: 16k units in one folder");
}
BENCHMARK(BM_UnitFolders)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Modules without a source -------------------------------------------------------------------

constexpr std::size_t kModules = 10000;

// kModules modules of the listing that no file provides, beside kModules unrelated files
// (hostile: each missing name is looked for in another letter case among them) or beside none
// (benign).
void BM_ModulesWithoutSource(benchmark::State& state) {
  vantrel::testing::TempFolder folder("vantrel_bench_hostile");
  if (state.range(0) != 0) {
    for (std::size_t i = 0; i < kModules; ++i)
      folder.Write("other" + std::to_string(i) + ".txt", "");
  }
  std::vector<vantrel::ModuleItem> modules;
  for (std::size_t i = 0; i < kModules; ++i) modules.push_back({"Module" + std::to_string(i)});
  const std::string project = folder.Path("P.ppj");
  for (auto _ : state) {
    const auto units = vantrel::FindProjectUnits(project, {}, modules);
    benchmark::DoNotOptimize(units.data());
  }
  state.SetLabel(state.range(0) != 0 ? "hostile: 10k unrelated files beside"
                                     : "benign: an empty folder");
}
BENCHMARK(BM_ModulesWithoutSource)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- INI files ----------------------------------------------------------------------------------

constexpr std::size_t kIniBytes = 10u << 20;

// 10 MiB of line feeds (hostile: ten million lines) against one comment line of that size.
void BM_IniLineFeeds(benchmark::State& state) {
  const std::string text =
      state.range(0) != 0 ? std::string(kIniBytes, '\n') : ";" + std::string(kIniBytes - 1, 'x');
  for (auto _ : state) {
    const vantrel::IniDocument document = vantrel::IniDocument::Parse(text);
    benchmark::DoNotOptimize(document.Sections().data());
  }
  state.SetLabel(state.range(0) != 0 ? "hostile: 10 MiB of line feeds"
                                     : "benign: one line of 10 MiB");
}
BENCHMARK(BM_IniLineFeeds)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A million one-line sections (hostile: each a section of its own, as a device table of 1 M
// sections) against the same bytes as a million entries of one section ("[S1]" read as "kS1=").
void BM_IniSections(benchmark::State& state) {
  std::string text;
  for (std::size_t i = 0; i < 1000000; ++i) text += "[S" + std::to_string(i) + "]\n";
  if (state.range(0) == 0) {
    for (char& c : text) c = c == '[' ? 'k' : c == ']' ? '=' : c;
    text.replace(0, 4, "[S]\n");
  }
  for (auto _ : state) {
    const vantrel::IniDocument document = vantrel::IniDocument::Parse(text);
    benchmark::DoNotOptimize(document.Sections().data());
  }
  state.SetLabel(state.range(0) != 0 ? "hostile: 1M one-line sections"
                                     : "benign: same bytes as 1M entries of one section");
}
BENCHMARK(BM_IniSections)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
