// Data table fixtures built in code with the package writer: a table that uses every property
// type and array element type the codec knows, a scaled table for benchmarks, and an archive
// holding a package pair.
#pragma once

#include <string>
#include <vector>

#include "asset/package_writer.h"
#include "pak_fixtures.h"

namespace orvanta::testing {

// The fields of one row, all types, varied by seed.
inline package::Fields everyTypeFields(int32_t seed) {
  using namespace package;
  Fields stats;
  for (const char* stat : {"HP", "MP", "ATK"}) stats.push_back({stat, IntProp{seed * 10 + 1}});
  std::vector<Fields> support;
  for (uint32_t i = 0; i < 2; ++i) {
    // The engine stores a name that ends in "_" and a number as the base and the number.
    support.push_back({{"Ability", NameProp{NameRef::numbered("BT_ABI", 400u + i)}},
                       {"Param", IntProp{static_cast<int32_t>(4 + i)}}});
  }
  Bytes text = {0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x00, 0x00, 'H', 'i', '!', 0};
  return {
      {"Kind", ByteProp{"None", uint8_t(seed % 5)}},
      {"Icon", ByteProp{"EICON", NameRef("EICON::NewEnumerator" + std::to_string(seed % 3))}},
      {"Label", NameProp{NameRef::numbered("ITM_LABEL", static_cast<uint32_t>(seed))}},
      {"Flag", BoolProp{static_cast<uint8_t>(seed % 2)}},
      {"Price", IntProp{100 * seed - 50}},
      {"Owner", ObjectProp{-4}},
      {"Text", TextProp{text}},
      {"Mode", EnumProp{"EMODE", "EMODE::NewEnumerator1"}},
      {"Stats", StructProp{"ParamStruct", {}, stats, std::nullopt}},
      {"Flags", ArrayProp{BoolArray{{1, 0, 1}}}},
      {"Kinds", ArrayProp{ByteArray{{"EICON::NewEnumerator0", "EICON::NewEnumerator1"}}}},
      {"Costs", ArrayProp{IntArray{{10, 20, 30, 40, 50, 60, 70, -1}}}},
      {"Items", ArrayProp{NameArray{{"ITM_001", NameRef::numbered("ITM_LABEL", 2)}}}},
      {"Lines", ArrayProp{StrArray{{std::string("abcd"), std::u16string(u"wi"), std::string()}}}},
      {"Support", ArrayProp{StructArray{"SupportStruct", {}, support}}},
  };
}

// Three rows, one of them named with a number ("Row_3", stored as "Row" with number 4).
inline package::DataTable everyTypeTable() {
  package::DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  table.rows.push_back({"Alpha", everyTypeFields(1)});
  table.rows.push_back({package::NameRef::numbered("Row", 3), everyTypeFields(2)});
  table.rows.push_back({"Gamma", everyTypeFields(3)});
  return table;
}

// A table of rows rows named "Row_0", "Row_1", ... (numbered names), about 260 bytes each: a
// light row of Byte, Name, Bool, Int, Object, Enum and an Int array, and every 50th row one
// of every type. 20,000 rows make about 5.5 MB.
inline package::DataTable scaledTable(size_t rows) {
  using namespace package;
  DataTable table{.objectName = "Big", .rowStruct = "BigRow"};
  table.rows.reserve(rows);
  for (size_t i = 0; i < rows; ++i) {
    const auto seed = static_cast<int32_t>(i % 1000);
    Fields fields =
        i % 50 == 0
            ? everyTypeFields(seed)
            : Fields{{"Kind", ByteProp{"None", static_cast<uint8_t>(i % 5)}},
                     {"Label", NameProp{NameRef::numbered("ITM_LABEL", static_cast<uint32_t>(i))}},
                     {"Flag", BoolProp{static_cast<uint8_t>(i % 2)}},
                     {"Price", IntProp{seed * 7}},
                     {"Owner", ObjectProp{-4}},
                     {"Mode", EnumProp{"EMODE", "EMODE::NewEnumerator1"}},
                     {"Costs", ArrayProp{IntArray{{seed, 2, 3, 4}}}}};
    table.rows.push_back({NameRef::numbered("Row", static_cast<uint32_t>(i)), std::move(fields)});
  }
  return table;
}

// An archive holding the pair as Game/Content/<path>.uasset and .uexp.
inline Bytes tablePak(const package::PackagePair& pair, const std::string& path,
                      bool compressed = true) {
  return makePak({{"Game/Content/" + path + ".uasset", pair.uasset, compressed},
                  {"Game/Content/" + path + ".uexp", pair.uexp, compressed}});
}

}  // namespace orvanta::testing
