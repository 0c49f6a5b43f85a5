#include "targets.h"

// One executable per decoder; ORVEX_FUZZ_ENTRY names the entry at compile time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return orvex::fuzz::ORVEX_FUZZ_ENTRY(data, size);
}
