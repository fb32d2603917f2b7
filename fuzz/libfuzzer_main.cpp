// The libFuzzer entry of one target; the build names the target in VANTREL_FUZZ_TARGET.

#include <cstddef>
#include <cstdint>

#include "targets.h"

#ifndef VANTREL_FUZZ_TARGET
#error "VANTREL_FUZZ_TARGET names the target function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return vantrel::fuzz::VANTREL_FUZZ_TARGET(data, size);
}
