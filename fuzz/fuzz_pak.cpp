// The archive reader on arbitrary bytes: opening, name resolution, extraction and checking
// must fail only with orvanta::Error.
#include <sstream>

#include "archive/pak_tools.h"
#include "archive/rom.h"
#include "fuzz_seeds.h"
#include "pak_fixtures.h"

std::vector<std::vector<uint8_t>> fuzzSeeds() {
  using orvanta::testing::makePak;
  using orvanta::testing::patternBytes;
  return {
      makePak({}),
      makePak({{"G/Content/A.uasset", patternBytes(200, 1), true},
               {"G/Content/B/A.uasset", patternBytes(70000, 2), true},
               {"G/Content/S.uexp", patternBytes(100, 3), false},
               {"G/Content/E.uexp", {}, true}}),
  };
}

namespace {

void exercise(orvanta::Bytes bytes) {
  try {
    orvanta::ROM rom(std::move(bytes));
    rom.setExtractLimit(1 << 22);
    std::ostringstream sink;
    rom.setOutput(sink);
    (void)orvanta::listPak(rom);
    (void)orvanta::checkPak(rom);
    for (const auto& entry : rom.entries()) {
      try {
        const std::string name(entry.name);
        if (auto file = rom.extractFile(name)) rom.patchFile(std::move(*file), name);
      } catch (const orvanta::Error&) {
      }
    }
  } catch (const orvanta::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvanta::Bytes bytes(data, data + size);
  exercise(bytes);
  // Most mutations break the index digest and stop at it; try each input again with the
  // digest made to match, so that the index and block readers get the damaged bytes.
  if (size >= 44) {
    const int64_t at = orvanta::le::getS(bytes, size - 36, 8);
    const int64_t length = orvanta::le::getS(bytes, size - 28, 8);
    if (at >= 0 && length >= 0 &&
        orvanta::inBounds(size, static_cast<uint64_t>(at), static_cast<uint64_t>(length))) {
      orvanta::testing::reseal(bytes);
      exercise(std::move(bytes));
    }
  }
  return 0;
}
