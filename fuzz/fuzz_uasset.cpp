// The package name table on arbitrary bytes: loading may fail only with orvanta::Error; a
// package that loads rebuilds to the same bytes, resolves its own names, and still loads after
// a name is appended.
#include <cstdlib>

#include "asset/package_writer.h"
#include "asset/uasset.h"
#include "fuzz_seeds.h"
#include "table_fixtures.h"

std::vector<std::vector<uint8_t>> fuzzSeeds() {
  using namespace orvanta::package;
  DataTable odd{.objectName = "Odd", .rowStruct = "OddRow"};
  odd.names = {{"Dup"}, {"Wide", true}, {"Dup"}, {""}};
  odd.rows.push_back({NameRef::numbered("Dup", 3), {{"Wide", IntProp{1}}}});
  return {writeDataTable(orvanta::testing::everyTypeTable()).uasset, writeDataTable(odd).uasset};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orvanta::Error;
  using orvanta::UASSET;
  const orvanta::Bytes input(data, data + size);
  try {
    UASSET u(input);
    u.build();
    if (u.data != input) std::abort();
    for (size_t i = 0; i < u.entries().size(); ++i) {
      const std::string name = u.getName(i);
      const uint64_t index = u.getIndex(name);
      if (u.getName(index) != name) std::abort();
      try {
        if (u.getName(u.getIndex(name + "_3")) != name + "_3") std::abort();
      } catch (const Error&) {
      }
    }
    try {
      u.addEntry(orvanta::package::nameEntry("FuzzName"));
    } catch (const Error&) {
      return 0;  // a field would overflow
    }
    u.build();
    const UASSET again(u.data);
    if (again.getName(again.getIndex("FuzzName")) != "FuzzName") std::abort();
  } catch (const Error&) {
  }
  return 0;
}
