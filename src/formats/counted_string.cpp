#include "formats/counted_string.h"

#include "support/utf16.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// Where the last character (not byte) of UTF-8 text starts: a counted string's body ends in
// one terminating character, one byte in UTF-8 and one unit in UTF-16.
size_t lastCharacterStart(std::string_view text) {
  return text.empty() ? 0 : utf8CharacterStart(text, text.size() - 1);
}

}  // namespace

std::string CountedString::read(Cursor& cursor, const char* what) {
  return readBody(cursor, static_cast<int32_t>(cursor.readS(kLengthSize, what)));
}

std::string CountedString::readBody(Cursor& cursor, int32_t length) {
  if (length == 0) return {};
  ByteView bytes = cursor.readBytes(bodySize(length), "counted string");
  std::string text;
  if (length > 0) {
    require(validUtf8(bytes), "counted string is not valid UTF-8");
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else {
    text = decodeUtf16(bytes);
  }
  text.resize(lastCharacterStart(text));
  return text;
}

std::string_view CountedString::utf8Text(ByteView body) {
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  return text.substr(0, lastCharacterStart(text));
}

void CountedString::write(Bytes& out, std::string_view text) {
  le::append(out, text.size() + 1, kLengthSize);
  appendBytes(out, text);
  out.push_back(0);
}

void CountedString::writeUtf16(Bytes& out, std::u16string_view text) {
  le::append(out, static_cast<uint64_t>(-static_cast<int64_t>(text.size() + 1)), kLengthSize);
  for (char16_t c : text) le::append(out, c, 2);
  le::append(out, 0, 2);
}

void CountedString::writeEmpty(Bytes& out) { le::append(out, 0, kLengthSize); }

}  // namespace orvanta
