#include "tables/text_tables.h"

#include "formats/counted_string.h"
#include "support/utf8.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

// Where a text record's string lies: its length field at lengthAt, its body from there to the
// record's end.
struct TextLayout {
  PropertyKind kind;
  size_t lengthAt;
};
// A game text is a TextProperty whose value holds an empty namespace (its length alone), a key
// (its length, the schema's digits and a NUL), then the text.
constexpr TextLayout kGameText{PropertyKind::Text,
                               PropertyTag::valueAt(PropertyKind::Text) + TextValue::kNamespaceAt +
                                   CountedString::kLengthSize + CountedString::kLengthSize +
                                   schema::gametext::kKeyDigits + 1};
// A talk text is the first string of a StrProperty array.
constexpr TextLayout kTalkText{PropertyKind::Array, PropertyTag::kArrayElementsAt};

std::string readText(ByteView record, const TextLayout& layout, std::string_view table,
                     std::string_view row) {
  const size_t start = layout.lengthAt + CountedString::kLengthSize;
  require(record.size() > start, table, ": the text of ", row, " is too short to hold a string");
  require(le::getS(record, layout.lengthAt, CountedString::kLengthSize) >= 0, table,
          ": the text of ", row, " is stored in 16-bit form, which is not supported");
  const std::string_view text = CountedString::utf8Text(record.subspan(start));
  require(validUtf8(text), table, ": the text of ", row, " is not valid UTF-8");
  return std::string(text);
}

Bytes withText(ByteView record, const TextLayout& layout, std::string_view text,
               std::string_view table, std::string_view row) {
  require(record.size() >= layout.lengthAt + CountedString::kLengthSize, table, ": the text of ",
          row, " is too short to hold a string");
  Bytes out(record.begin(), record.begin() + static_cast<long>(layout.lengthAt));
  CountedString::write(out, text);
  PropertyTag::setSize(out, 0, PropertyTag::valueAt(layout.kind));
  return out;
}

}  // namespace

GAMETEXT::GAMETEXT(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(schema::gametext::kTable.name), out) {}

std::string GAMETEXT::getText(std::string_view row) const {
  return readText(locate(row, schema::gametext::kText, PropertyTag::typeName(kGameText.kind)),
                  kGameText, fileName, row);
}

void GAMETEXT::patchText(std::string_view row, std::string_view text) {
  const std::string plain = replaceAll(text, "\xE2\x80\x99", "'");
  Located at = locate(row, schema::gametext::kText, PropertyTag::typeName(kGameText.kind));
  at.row.replace(at.index, withText(at.record, kGameText, plain, fileName, row));
}

TALKDATA::TALKDATA(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(schema::talk::kTable.name), out) {}

std::string TALKDATA::getText(std::string_view row) const {
  return readText(locate(row, schema::talk::kText, PropertyTag::typeName(kTalkText.kind)),
                  kTalkText, fileName, row);
}

void TALKDATA::patchText(std::string_view row, std::string_view text) {
  Located at = locate(row, schema::talk::kText, PropertyTag::typeName(kTalkText.kind));
  at.row.replace(at.index, withText(at.record, kTalkText, text, fileName, row));
}

}  // namespace orvanta
