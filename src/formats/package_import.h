// An import record of a .uasset's import table: an object of another package that this one
// refers to (little-endian):
//
//   0   8   class package: name reference
//   8   8   class name: name reference
//   16  4   s32 outer: package index of the import it lies in (0: none)
//   20  8   object name: name reference
//
// A package index names an import as -1 - its position in the import table, an export as
// 1 + its position in the export table, and nothing as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/bytes.h"

namespace orvanta {

struct PackageImport {
  static constexpr size_t kEncodedSize = 28;
  static constexpr size_t kClassPackageAt = 0;
  static constexpr size_t kClassNameAt = 8;
  static constexpr size_t kOuterAt = 16;
  static constexpr size_t kObjectNameAt = 20;

  uint64_t classPackage = 0;
  uint64_t className = 0;
  int32_t outer = 0;
  uint64_t objectName = 0;

  // Reads a record at the cursor; throws when it is cut off.
  static PackageImport read(Cursor& cursor);
  void write(Bytes& out) const;

  bool operator==(const PackageImport&) const = default;
};

}  // namespace orvanta
