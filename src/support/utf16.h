// UTF-16 text, as archive names and name-table entries may store it.
#pragma once

#include <string>

#include "support/bytes.h"

namespace orvanta {

// UTF-16 to UTF-8. A leading byte-order mark selects the order and is dropped; without one
// the text is little-endian. A trailing odd byte is ignored. Throws on an unpaired surrogate.
std::string decodeUtf16(ByteView units);

}  // namespace orvanta
