// Writes small synthetic listings as seeds for the listing fuzz target:
//
//   vantrel_fuzz_seeds FOLDER
//
// The committed corpus holds its output; run it again only to renew those seeds.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int written = 0;
  for (const bool tangled : {false, true}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      vantrel::testing::GeneratorOptions options;
      options.routines = 3 + seed * 2;
      options.variables = 4 + seed * 3;
      options.codeLines = 20 + seed * 10;
      options.units = 1 + seed % 3;
      options.seed = seed;
      options.tangled = tangled;
      const std::string name =
          std::string("generated_") + (tangled ? "tangled_" : "plain_") + std::to_string(seed);
      std::ofstream(folder / name, std::ios::binary)
          << vantrel::testing::JoinListing(vantrel::testing::GenerateListing(options));
      ++written;
    }
  }
  std::printf("%d seeds in %s\n", written, folder.string().c_str());
  return 0;
}
