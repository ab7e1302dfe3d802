// The property record of a data table row: the tag, then the value. Little-endian:
//
//   0    8     name reference of the property name
//   8    8     name reference of the type name
//   16   4     size: the value's length in bytes
//   20   4     array index
//   24   t     the type's part of the tag (t bytes, by type, below)
//   24+t 1     GUID flag; when it is not 0, a 16-byte property GUID follows it
//   ...  size  the value
//
// Per type, the tag data and the value (without a GUID, the value starts at 25 + t):
//
//   type             t   tag data                        value
//   ByteProperty     8   enum name reference             size bytes: 1 (a byte) or 8 (enumerator)
//   NameProperty     0                                   8: a name reference
//   BoolProperty     1   the value itself                none
//   IntProperty      0                                   4
//   ObjectProperty   0                                   4: a package index
//   TextProperty     0                                   size bytes
//   EnumProperty     8   enum name reference             8: the enumerator's name reference
//   StructProperty   24  struct name reference, GUID     size bytes
//   ArrayProperty    8   element type name reference     4-byte element count, then elements
//
// Array elements: Bool 1 byte, Byte and Name 8 (name references), Int 4, Str a counted string
// each. Struct elements follow one inner tag laid out as a StructProperty tag (the array's
// property name, "StructProperty", the size of all elements, ...), then the elements. The value of
// a struct made in the editor, and each element of an array of them, is property records back
// to back, ended by the reference of "None"; built-in structs (a vector, a rotator) hold plain
// bytes.
//
// A TextProperty value:
//
//   0    4     flags
//   4    1     history type
//   5    ...   for history type 0: the namespace, the key and the source string, three counted
//              strings (formats/counted_string.h)
//
// A new type gets a PropertyKind, a row in kPropertyLayouts and, when its length is not given by
// its tag, a branch where the table codec measures records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/bytes.h"

namespace orvanta {

// What a name of a table is to the codec: a type it knows, the row terminator, or other.
// (Neither Bool nor None: the window's X11 headers define both as macros.)
enum class PropertyKind : uint8_t {
  Byte,
  Name,
  Boolean,
  Int,
  Object,
  Text,
  Enum,
  Struct,
  Array,
  Str,
  Terminator,  // "None", which ends a row
  Other,
  Unclassified
};

// What a type adds to the tag, and how long its value is.
struct PropertyLayout {
  // Length of a value: a fixed count of bytes, or one of these.
  static constexpr int8_t kSized = -1;    // the size field's
  static constexpr int8_t kCounted = -2;  // an array: count and elements
  static constexpr int8_t kUnknown = -3;  // not a type the codec can measure at top level

  std::string_view typeName;
  uint8_t tagData;       // bytes of the type's part of the tag
  int8_t value;          // bytes of the value, or kSized, kCounted, kUnknown
  uint8_t elementWidth;  // bytes of an array element of this type; 0: not fixed
};

// One row per PropertyKind, in its order.
inline constexpr std::array<PropertyLayout, static_cast<size_t>(PropertyKind::Unclassified) + 1>
    kPropertyLayouts = {{
        {"ByteProperty", 8, PropertyLayout::kSized, 8},
        {"NameProperty", 0, 8, 8},
        {"BoolProperty", 1, 0, 1},
        {"IntProperty", 0, 4, 4},
        {"ObjectProperty", 0, 4, 0},
        {"TextProperty", 0, PropertyLayout::kSized, 0},
        {"EnumProperty", 8, 8, 0},
        {"StructProperty", 24, PropertyLayout::kSized, 0},
        {"ArrayProperty", 8, PropertyLayout::kCounted, 0},
        {"StrProperty", 0, PropertyLayout::kUnknown, 0},
        {"None", 0, PropertyLayout::kUnknown, 0},
        {"", 0, PropertyLayout::kUnknown, 0},
        {"", 0, PropertyLayout::kUnknown, 0},
    }};

struct PropertyTag {
  static constexpr size_t kNameAt = 0;
  static constexpr size_t kTypeAt = 8;
  static constexpr size_t kSizeAt = 16;
  static constexpr size_t kArrayIndexAt = 20;
  static constexpr size_t kTagDataAt = 24;
  static constexpr size_t kGuidSize = 16;
  // The name a row ends with, in place of a property name.
  static constexpr std::string_view kNone =
      kPropertyLayouts[static_cast<size_t>(PropertyKind::Terminator)].typeName;

  using Layout = PropertyLayout;
  static constexpr int8_t kSized = Layout::kSized;
  static constexpr int8_t kCounted = Layout::kCounted;
  static constexpr int8_t kUnknown = Layout::kUnknown;

  static constexpr const Layout& layout(PropertyKind kind) {
    return kPropertyLayouts[static_cast<size_t>(kind)];
  }
  static constexpr std::string_view typeName(PropertyKind kind) { return layout(kind).typeName; }
  // The kind a type name stands for: Other for names that are no known type.
  static PropertyKind kindOf(std::string_view typeName);

  // Where the GUID flag lies, and the value starts when the flag is 0.
  static constexpr size_t guidFlagAt(PropertyKind kind) {
    return kTagDataAt + layout(kind).tagData;
  }
  static constexpr size_t valueAt(PropertyKind kind) { return guidFlagAt(kind) + 1; }
  // The length of a value of a type whose value has a fixed length.
  static constexpr size_t valueSize(PropertyKind kind) {
    return static_cast<size_t>(layout(kind).value);
  }
  // The length of a record of such a type, without a GUID.
  static constexpr size_t fixedLength(PropertyKind kind) { return valueAt(kind) + valueSize(kind); }
  // Bytes of an array element of the kind, 0 when they are not fixed.
  static constexpr size_t elementWidth(PropertyKind kind) { return layout(kind).elementWidth; }

  // Where an array's element count and first element lie, without a GUID.
  static constexpr size_t kArrayCountAt =
      kTagDataAt + kPropertyLayouts[static_cast<size_t>(PropertyKind::Array)].tagData + 1;
  static constexpr size_t kArrayElementsAt = kArrayCountAt + 4;

  // Appends a tag: the two name references, a size of 0 (setSize writes it once the value is
  // written), the array index, tagData, and the GUID flag with the GUID when there is one.
  // Returns where the tag starts in out.
  static size_t write(Bytes& out, uint64_t name, uint64_t type, int32_t arrayIndex,
                      ByteView tagData, const std::array<uint8_t, kGuidSize>* guid);
  // Writes the length of what follows the tag that starts at tagAt into its size field.
  static void setSize(Bytes& out, size_t tagAt, size_t valueAt);
};

static_assert(PropertyTag::kArrayCountAt == PropertyTag::valueAt(PropertyKind::Array));

// The inner tag of an array of structs, where the elements of other arrays start.
struct StructArrayTag {
  static constexpr size_t kAt = PropertyTag::kArrayElementsAt;
  // Its size field: the bytes of all elements, which end the record.
  static constexpr size_t kSizeAt = kAt + PropertyTag::kSizeAt;
};

// A TextProperty value (above): where its counted strings start.
struct TextValue {
  static constexpr size_t kNamespaceAt = 5;
};

}  // namespace orvanta
