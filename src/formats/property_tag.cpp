/*
 * Looks up kinds in the layout table and writes tags in two steps, the size being filled in after
 * the value.
 */
#include "formats/property_tag.h"

namespace orvanta {

PropertyKind PropertyTag::kindOf(std::string_view typeName) {
  for (size_t i = 0; i <= static_cast<size_t>(PropertyKind::Terminator); ++i) {
    if (kPropertyLayouts[i].typeName == typeName) return static_cast<PropertyKind>(i);
  }
  return PropertyKind::Other;
}

size_t PropertyTag::write(Bytes& out, uint64_t name, uint64_t type, int32_t arrayIndex,
                          ByteView tagData, const std::array<uint8_t, kGuidSize>* guid) {
  const size_t at = out.size();
  le::append(out, name, 8);
  le::append(out, type, 8);
  le::append(out, 0, 4);
  le::append(out, static_cast<uint32_t>(arrayIndex), 4);
  appendBytes(out, tagData);
  out.push_back(guid != nullptr ? 1 : 0);
  if (guid != nullptr) appendBytes(out, *guid);
  return at;
}

void PropertyTag::setSize(Bytes& out, size_t tagAt, size_t valueAt) {
  // Counts everything from valueAt to the end of out, so nothing may follow the value yet. An Int
  // tag at 100 has its value at 125; with out ending at 129, 4 is written at 116.
  le::set(out, tagAt + kSizeAt, out.size() - valueAt, 4);
}

}  // namespace orvanta
