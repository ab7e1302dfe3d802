// The header of a data table's .uexp: the table object's own properties, then the row count
// (little-endian):
//
//   0   29  the "RowStruct" property: an ObjectProperty record (formats/property_tag.h)
//           0   8   name reference of "RowStruct"
//           8   8   name reference of "ObjectProperty"
//           16  4   s32 value size (4)
//           20  4   s32 array index
//           24  1   GUID flag
//           25  4   s32 value: package index of the row struct's import
//   29  8   name reference of "None", which ends the object's properties
//   37  4   s32 object GUID flag (0: no GUID follows)
//   41  4   s32 row count
//
// The rows follow it; the .uexp ends with the package tag (formats/package_summary.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/property_tag.h"
#include "support/bytes.h"

namespace orvanta {

struct TableHeader {
  static constexpr size_t kEncodedSize = 45;
  static constexpr size_t kRowStructAt = 0;
  static constexpr size_t kRowStructValueAt =
      kRowStructAt + PropertyTag::valueAt(PropertyKind::Object);
  static constexpr size_t kTerminatorAt =
      kRowStructAt + PropertyTag::fixedLength(PropertyKind::Object);
  static constexpr size_t kObjectGuidFlagAt = 37;
  static constexpr size_t kRowCountAt = 41;
  static constexpr std::string_view kRowStructName = "RowStruct";

  uint64_t rowStructName = 0;  // name references
  uint64_t rowStructType = 0;
  int32_t rowStructSize = PropertyTag::valueSize(PropertyKind::Object);
  int32_t rowStructArrayIndex = 0;
  uint8_t rowStructGuidFlag = 0;
  int32_t rowStruct = 0;
  uint64_t terminator = 0;
  int32_t objectGuidFlag = 0;
  int32_t rowCount = 0;

  // The header at the start of bytes; throws when they are shorter than kEncodedSize. Nothing
  // else is checked: the fields are read where the layout puts them.
  static TableHeader read(ByteView bytes);
  // Appends the kEncodedSize bytes of the header.
  void write(Bytes& out) const;

  bool operator==(const TableHeader&) const = default;
};

static_assert(TableHeader::kTerminatorAt + 8 == TableHeader::kObjectGuidFlagAt);
static_assert(TableHeader::kObjectGuidFlagAt + 4 == TableHeader::kRowCountAt);
static_assert(TableHeader::kRowCountAt + 4 == TableHeader::kEncodedSize);

}  // namespace orvanta
