/*
 * Builds a name's text from its base and number, formatting the suffix in a stack buffer.
 */
#include "formats/name_reference.h"

#include <charconv>

namespace orvanta {

std::string NameReference::text(std::string_view base, uint64_t number) {
  std::string out(base);
  if (number != 0) {
    char suffix[kMaxSuffixChars];
    out.append(suffix, writeSuffix(suffix, number));
  }
  return out;
}

size_t NameReference::writeSuffix(char* out, uint64_t number) {
  out[0] = kSeparator;
  // Number 1 gives "_0"; 0 would wrap to the largest 64-bit value, so text() skips it.
  const auto [end, error] = std::to_chars(out + 1, out + kMaxSuffixChars, number - 1);
  (void)error;  // the room holds every 64-bit number
  return static_cast<size_t>(end - out);
}

}  // namespace orvanta
