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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    orvanta::ROM rom(orvanta::Bytes(data, data + size));
    rom.setExtractLimit(1 << 22);
    std::ostringstream sink;
    rom.setOutput(sink);
    (void)orvanta::listPak(rom);
    (void)orvanta::checkPak(rom);
    for (const auto& entry : rom.entries()) {
      try {
        const std::string name(entry.name);
        if (const auto* bytes = rom.extractFile(name)) rom.patchFile(*bytes, name);
      } catch (const orvanta::Error&) {
      }
    }
  } catch (const orvanta::Error&) {
  }
  return 0;
}
