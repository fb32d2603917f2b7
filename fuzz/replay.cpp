// Replays saved inputs through a fuzz target without libFuzzer, so that every test run sees
// the corpus and every input that once broke something.
//
//   vantrel_fuzz_replay TARGET PATH...
//   vantrel_fuzz_replay --list        (each target's name and the -max_len its fuzz runs use)
//
// Each PATH is a file or a folder whose files (recursively, in name order) are replayed. A
// missing PATH is skipped; no input at all is an error. A finding aborts with its message.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "targets.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsUnder(const fs::path& path) {
  std::vector<fs::path> inputs;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    inputs.push_back(path);
  } else if (fs::is_directory(path, ec)) {
    for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
      if (entry.is_regular_file(ec) && entry.path().filename().string()[0] != '.') {
        inputs.push_back(entry.path());
      }
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& target : vantrel::fuzz::Targets()) {
      std::printf("%.*s %zu\n", static_cast<int>(target.name.size()), target.name.data(),
                  target.maxLength);
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
    return 2;
  }
  const vantrel::fuzz::Target* target = vantrel::fuzz::FindTarget(argv[1]);
  if (target == nullptr) {
    std::fprintf(stderr, "%s: no target \"%s\"; the targets are:", argv[0], argv[1]);
    for (const auto& known : vantrel::fuzz::Targets()) {
      std::fprintf(stderr, " %.*s", static_cast<int>(known.name.size()), known.name.data());
    }
    std::fprintf(stderr, "\n");
    return 2;
  }
  std::size_t replayed = 0;
  for (int i = 2; i < argc; ++i) {
    const std::vector<fs::path> inputs = InputsUnder(argv[i]);
    if (inputs.empty()) std::printf("no inputs in %s\n", argv[i]);
    for (const fs::path& input : inputs) {
      vantrel::fuzz::SetCurrentInput(input.string());
      const std::vector<std::uint8_t> bytes = ReadAll(input);
      target->run(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "%s: nothing to replay\n", argv[0]);
    return 1;
  }
  std::printf("replayed %zu inputs through %s\n", replayed, argv[1]);
  return 0;
}
