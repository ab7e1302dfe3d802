#include "tables/text_tables.h"

#include "support/utf8.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

// Layout of a text record: the string's 4-byte length at lengthAt, its bytes (NUL included)
// from lengthAt + 4 to the record's end; the size field at 16 is the string's length plus
// sizeBase.
struct TextLayout {
  size_t lengthAt;
  uint64_t sizeBase;
};
constexpr TextLayout kGameText{71, 50};
constexpr TextLayout kTalkText{37, 8};

std::string readText(ByteView record, const TextLayout& layout, std::string_view table,
                     std::string_view row) {
  const size_t start = layout.lengthAt + 4;
  require(record.size() > start, table, ": the text of ", row, " is too short to hold a string");
  require(le::getS(record, layout.lengthAt, 4) >= 0, table, ": the text of ", row,
          " is stored in 16-bit form, which is not supported");
  const ByteView bytes = record.subspan(start, record.size() - start - 1);
  require(validUtf8(bytes), table, ": the text of ", row, " is not valid UTF-8");
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes withText(ByteView record, const TextLayout& layout, std::string_view text,
               std::string_view table, std::string_view row) {
  const size_t start = layout.lengthAt + 4;
  require(record.size() >= start, table, ": the text of ", row, " is too short to hold a string");
  const uint64_t n = text.size() + 1;
  Bytes out(record.begin(), record.begin() + static_cast<long>(start));
  le::set(out, 16, layout.sizeBase + n, 8);
  le::set(out, layout.lengthAt, n, 4);
  appendBytes(out, text);
  out.push_back(0);
  return out;
}

}  // namespace

GAMETEXT::GAMETEXT(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(schema::gametext::kTable.name), out) {}

std::string GAMETEXT::getText(std::string_view row) const {
  return readText(locate(row, schema::gametext::kText, "TextProperty"), kGameText, fileName, row);
}

void GAMETEXT::patchText(std::string_view row, std::string_view text) {
  const std::string plain = replaceAll(text, "\xE2\x80\x99", "'");
  Located at = locate(row, schema::gametext::kText, "TextProperty");
  at.row.replace(at.index, withText(at.record, kGameText, plain, fileName, row));
}

TALKDATA::TALKDATA(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(schema::talk::kTable.name), out) {}

std::string TALKDATA::getText(std::string_view row) const {
  return readText(locate(row, schema::talk::kText, "ArrayProperty"), kTalkText, fileName, row);
}

void TALKDATA::patchText(std::string_view row, std::string_view text) {
  Located at = locate(row, schema::talk::kText, "ArrayProperty");
  at.row.replace(at.index, withText(at.record, kTalkText, text, fileName, row));
}

}  // namespace orvanta
