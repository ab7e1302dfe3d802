// Each fuzz target defines LLVMFuzzerTestOneInput and fuzzSeeds(): well-formed inputs that the
// replay driver (a normal build) mutates deterministically, so every target also runs as a
// test under the sanitizer build. With libFuzzer the seeds serve to write a starting corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<std::vector<uint8_t>> fuzzSeeds();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
