// The data table codec on arbitrary .uexp bytes beside a well-formed .uasset: loading may fail
// only with orvanta::Error, every accessor on every record fails only with it, and a table
// that loads rebuilds into bytes that load again to the same rows.
#include <cstdlib>
#include <sstream>

#include "archive/rom.h"
#include "asset/data.h"
#include "fuzz_seeds.h"
#include "table_fixtures.h"

namespace {

using namespace orvanta::package;

DataTable oddTable() {
  const Guid guid{1, 2, 3};
  DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  table.rows.push_back({"Same",
                        {{"Slot", IntProp{5}, 2},
                         {"Slot", IntProp{6}, 3},
                         {"Guarded", BoolProp{1}, 0, guid},
                         {"Guarded", ArrayProp{StrArray{{std::u16string(u"ab")}}}, 0, guid},
                         {"Odd", ByteProp{"None", orvanta::Bytes{1, 2, 3}}}}});
  table.rows.push_back({"Same", orvanta::testing::everyTypeFields(7)});
  return table;
}

const PackagePair& fixture() {
  static const PackagePair pair = [] {
    DataTable table = orvanta::testing::everyTypeTable();
    for (auto& row : oddTable().rows) table.rows.push_back(row);
    // Rows of one layout, which decoding measures once and then matches by their tags.
    const DataTable light = orvanta::testing::scaledTable(4);
    for (size_t i = 1; i < light.rows.size(); ++i) table.rows.push_back(light.rows[i]);
    return writeDataTable(table);
  }();
  return pair;
}

template <class F>
void tryIt(F&& f) {
  try {
    f();
  } catch (const orvanta::Error&) {
  }
}

// The archive holding the fixture, opened once: each input replaces the .uexp after the
// table is read from it, so no archive is written, hashed and opened again for every input.
orvanta::ROM& archive() {
  static orvanta::ROM rom(orvanta::testing::tablePak(fixture(), "Fuzz/Table", false));
  return rom;
}

}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() { return {fixture().uexp}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanta;
  ROM& rom = archive();
  rom.clean();
  std::ostringstream out;
  auto table = std::make_unique<DATA>(rom, "Table", out);
  try {
    table->loadTable(Bytes(data, data + size));
  } catch (const Error&) {
    return 0;
  }
  std::vector<std::pair<std::string, Row>> rows;
  for (const auto& entry : table->table) rows.emplace_back(entry.name, entry.row);
  for (const auto& entry : rows) {
    const std::string& name = entry.first;
    const Row& row = entry.second;
    for (size_t i = 0; i < row.size(); ++i) {
      const std::string property(row.name(i));
      // Only the accessors of the record's own type: the others fail at once on the type, and
      // under the sanitizers every thrown error costs far more than decoding the whole table.
      // The first record of each row still meets one accessor of another type.
      std::string type;
      tryIt([&] { type = table->uasset.getName(DATA::readOffset(row.record(i), 8, 8)); });
      if (i == 0) type = type == "IntProperty" ? "NameProperty" : "IntProperty";
      if (type == "IntProperty") {
        tryIt([&] { table->readInt(name, property); });
        tryIt([&] { table->patchInt(name, property, -15); });
      } else if (type == "NameProperty") {
        tryIt([&] { table->readName(name, property); });
        tryIt([&] { table->patchName(name, property, "None"); });
      } else if (type == "BoolProperty") {
        tryIt([&] { table->readBool(name, property); });
        tryIt([&] { table->patchBool(name, property, true); });
      } else if (type == "ByteProperty") {
        tryIt([&] { table->readByte(name, property); });
        tryIt([&] { table->patchByte(name, property, 1); });
      } else if (type == "ArrayProperty") {
        tryIt([&] {
          const std::vector<uint64_t> values = table->readArray(name, property);
          table->patchArray(name, property, values);
        });
      }
    }
  }

  // What was decoded, patched or not, rebuilds into a table that decodes to the same rows.
  rows.clear();
  for (const auto& entry : table->table) rows.emplace_back(entry.name, entry.row);
  try {
    Bytes rebuilt = table->buildTable();
    table->update();
    table->loadTable(std::move(rebuilt));
  } catch (const Error&) {
    std::abort();
  }
  if (table->table.size() != rows.size()) std::abort();
  size_t i = 0;
  for (const auto& entry : table->table) {
    if (entry.name != rows[i].first || !(entry.row == rows[i].second)) std::abort();
    ++i;
  }
  return 0;
}
