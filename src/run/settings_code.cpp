/*
 * Packs the settings and the seed into a short text of letters and digits and reads it back.
 * settingsCodeLayout turns the GUI's items into an ordered list of fields plus a mark digested
 * from that list; the encoder and the decoder walk the same list, so the bits need no keys of
 * their own. A code is the mark (four symbols), one length symbol, the packed bits and three check
 * symbols. The decoder tests these parts before it unpacks a single setting, and decodePastedCode
 * strips the wrapping of a pasted code first.
 */
#include "run/settings_code.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "support/setting_keys.h"
#include "support/sha1.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

using Fault = SettingsCodeError::Fault;

// Digits and capital letters without I, L, O and U: nothing that reads as another symbol.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr unsigned kSymbolBits = 5;
constexpr size_t kMarkLength = 4;
constexpr size_t kCheckLength = 3;  // a 15-bit CRC
constexpr unsigned kCheckBits = 15;
constexpr uint32_t kCheckPolynomial = 0x4599;  // x^15+x^14+x^10+x^8+x^7+x^4+x^3+1
constexpr unsigned kSeedGroupBits = 7;
constexpr size_t kMaxSeedGroups = 10;  // 64 bits in groups of 7

// The value of a symbol, or -1. Small letters read as capitals; O, I and L as 0, 1, 1.
int symbolValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  const size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The bits needed to tell count values apart (0 for a single value).
unsigned bitsFor(uint64_t largest) { return static_cast<unsigned>(std::bit_width(largest)); }

// Encoder and decoder both take their widths from here, so they cannot drift apart. An option's
// largest value is the number of its choices, because 0 stands for "None": three choices take 2
// bits, four take 3. A number is stored as its distance from min: 1 to 100 has a largest distance
// of 99 and takes 7 bits. Subtracting as unsigned avoids signed overflow for wide ranges.
unsigned fieldBits(const CodeField& field) {
  switch (field.kind) {
    case CodeField::Kind::kSwitch:
      return 1;
    case CodeField::Kind::kOption:
      return bitsFor(field.values.size());
    case CodeField::Kind::kNumber:
      return bitsFor(static_cast<uint64_t>(field.max) - static_cast<uint64_t>(field.min));
  }
  return 0;
}

// Collects bits with the most significant first, the order in which BitReader takes them back.
class BitWriter {
 public:
  void put(uint64_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
  }
  // The bits as symbols, the last one filled up with zeros.
  std::vector<unsigned> symbols() const {
    std::vector<unsigned> out;
    for (size_t i = 0; i < bits_.size(); i += kSymbolBits) {
      unsigned symbol = 0;
      for (size_t j = i; j < i + kSymbolBits; ++j) {
        // Places past the end count as 0: the bits 1, 0, 1 alone become 10100, which is symbol 20,
        // "M".
        symbol = (symbol << 1) | (j < bits_.size() && bits_[j] ? 1u : 0u);
      }
      out.push_back(symbol);
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// Unpacks the symbols once and hands the bits out in order. Reads that cannot be met end in
// damaged, which throws.
class BitReader {
 public:
  explicit BitReader(const std::vector<unsigned>& symbols) {
    for (unsigned symbol : symbols) {
      for (unsigned i = kSymbolBits; i-- > 0;) bits_.push_back(((symbol >> i) & 1) != 0);
    }
  }
  uint64_t get(unsigned bits) {
    if (pos_ + bits > bits_.size()) damaged("it ends too early");
    uint64_t value = 0;
    for (unsigned i = 0; i < bits; ++i) value = (value << 1) | (bits_[pos_++] ? 1 : 0);
    return value;
  }
  // The bits left over, which must be the zero filling of the last symbol.
  void finish() const {
    // The writer fills up at most four bits, so five or more left over mean a whole extra symbol.
    if (bits_.size() - pos_ >= kSymbolBits) damaged("it goes on past its last setting");
    // Ones in the filling would let several texts stand for the same settings.
    for (size_t i = pos_; i < bits_.size(); ++i) {
      if (bits_[i]) damaged("its last character is filled up with ones");
    }
  }
  [[noreturn]] static void damaged(const std::string& why) {
    throw SettingsCodeError(Fault::kContent,
                            "The settings code passes its check but cannot be "
                            "read (" +
                                why + "): it was not made by this program.");
  }

 private:
  std::vector<bool> bits_;
  size_t pos_ = 0;
};

// The CRC of the symbols' bits, most significant first.
uint32_t checkValue(const std::vector<unsigned>& symbols) {
  // Works bit by bit from a start value of 0. When the bit shifted out differs from the incoming
  // one, the polynomial is mixed in. The single symbol 1 has four zero bits, which leave 0, and
  // then a one, which gives 0x4599.
  uint32_t crc = 0;
  const uint32_t top = 1u << (kCheckBits - 1);
  for (unsigned symbol : symbols) {
    for (unsigned i = kSymbolBits; i-- > 0;) {
      const bool bit = ((symbol >> i) & 1) != 0;
      const bool carry = ((crc & top) != 0) != bit;
      // Keeps the register at 15 bits, so the result fits three symbols exactly.
      crc = (crc << 1) & ((1u << kCheckBits) - 1);
      if (carry) crc ^= kCheckPolynomial;
    }
  }
  return crc;
}

// Cuts off five bits at a time from the low end and fills the vector from the back, so the highest
// symbol comes first: 33 with a count of 3 gives 0, 1, 1. Bits above the count are dropped.
std::vector<unsigned> symbolsOf(uint64_t value, size_t count) {
  std::vector<unsigned> out(count);
  for (size_t i = count; i-- > 0;) {
    out[i] = static_cast<unsigned>(value & 31);
    value >>= kSymbolBits;
  }
  return out;
}

// Each symbol must be below 32, since it indexes the alphabet directly.
std::string textOf(const std::vector<unsigned>& symbols) {
  std::string out;
  for (unsigned symbol : symbols) out += kAlphabet[symbol];
  return out;
}

// The text that the version mark digests: kinds, keys, option values and ranges in order.
std::string layoutText(const std::vector<CodeField>& fields) {
  // A change in a key, an option value, a range or the order of fields changes this text and so,
  // barring a collision, the mark. The seed is no entry of fields, hence its own line at the end.
  std::string text;
  for (const CodeField& field : fields) {
    switch (field.kind) {
      case CodeField::Kind::kSwitch:
        text += "switch " + field.key;
        break;
      case CodeField::Kind::kOption:
        text += "option " + field.key;
        for (const std::string& value : field.values) text += " \"" + value + "\"";
        break;
      case CodeField::Kind::kNumber:
        text += message("number ", field.key, " ", field.min, " ", field.max);
        break;
    }
    text += '\n';
  }
  return text + "seed\n";
}

}  // namespace

SettingsCodeLayout settingsCodeLayout(const std::vector<GuiFrame>& frames) {
  // The order in which fields are pushed is the order of the bits in the code.
  SettingsCodeLayout layout;
  for (const GuiFrame& frame : frames) {
    for (const GuiItem& item : frame.items) {
      switch (item.kind) {
        case GuiItem::Kind::kCheckButton:
          layout.fields.push_back({CodeField::Kind::kSwitch, item.name, {}, 0, 0});
          for (const GuiIndentEntry& entry : item.indent) {
            layout.fields.push_back({CodeField::Kind::kSwitch, entry.name, {}, 0, 0});
          }
          break;
        case GuiItem::Kind::kRadioButton: {
          // A radio button gives two fields: a switch under its own name and the choice under its
          // option key, with the switch first.
          CodeField option{CodeField::Kind::kOption, keys::optionKey(item.name), {}, 0, 0};
          for (const GuiRadioEntry& entry : item.radio) option.values.push_back(entry.value);
          layout.fields.push_back({CodeField::Kind::kSwitch, item.name, {}, 0, 0});
          layout.fields.push_back(std::move(option));
          break;
        }
        case GuiItem::Kind::kSpinbox:
          layout.fields.push_back({CodeField::Kind::kNumber, item.name, {}, item.min, item.max});
          break;
      }
    }
  }
  const std::string text = layoutText(layout.fields);
  const Sha1 digest = getSHA(bytesOf(text));
  // Drops the lowest of the first 16 digest bits to fit three symbols: bytes 0x12 and 0x34 give
  // 0x1234 >> 1 = 2330, which is 2, 8, 26 and reads "28T".
  const uint64_t bits = (uint64_t{digest[0]} << 8 | digest[1]) >> 1;  // 15 bits
  layout.mark = textOf(symbolsOf(kSettingsCodeFormat, 1)) + textOf(symbolsOf(bits, 3));
  return layout;
}

std::string encodeSettingsCode(const SettingsCodeLayout& layout, const Settings& settings) {
  BitWriter payload;
  for (const CodeField& field : layout.fields) {
    switch (field.kind) {
      case CodeField::Kind::kSwitch:
        payload.put(settingSwitch(settings, field.key) ? 1 : 0, 1);
        break;
      case CodeField::Kind::kOption: {
        const std::string value = settingText(settings, field.key);
        const auto it = std::find(field.values.begin(), field.values.end(), value);
        // "None" is accepted even when the group does not list it. It is written as 0, which is
        // why the listed values count from 1.
        require(value == "None" || it != field.values.end(), "setting \"", field.key, "\" holds \"",
                value, "\", which is none of its options");
        payload.put(value == "None" ? 0 : static_cast<uint64_t>(it - field.values.begin()) + 1,
                    fieldBits(field));
        break;
      }
      case CodeField::Kind::kNumber: {
        const int64_t value = settingInt(settings, field.key);
        // Must come before the value is packed: put writes just the low bits it is asked for, so a
        // value too large would turn into another one unnoticed.
        require(value >= field.min && value <= field.max, "setting \"", field.key, "\" holds ",
                value, ", outside its range ", field.min, " to ", field.max);
        payload.put(static_cast<uint64_t>(value) - static_cast<uint64_t>(field.min),
                    fieldBits(field));
        break;
      }
    }
  }
  // Zigzag: small seeds of either sign take few groups.
  const int64_t seed = settingInt(settings, keys::kSeed);
  // Maps 0, -1, 1, -2 to 0, 1, 2, 3. The right shift of the signed seed gives all ones for a
  // negative one, which flips the bits.
  uint64_t rest = (static_cast<uint64_t>(seed) << 1) ^ static_cast<uint64_t>(seed >> 63);
  // Groups go out lowest first, each after a bit that says whether more follow. Seed 100 becomes
  // 200, written as 1 and 72, then 0 and 1. The test at the end lets seed 0 write its one group.
  do {
    const uint64_t group = rest & ((1u << kSeedGroupBits) - 1);
    rest >>= kSeedGroupBits;
    payload.put(rest != 0 ? 1 : 0, 1);
    payload.put(group, kSeedGroupBits);
  } while (rest != 0);

  std::vector<unsigned> symbols;
  for (char c : layout.mark) symbols.push_back(static_cast<unsigned>(symbolValue(c)));
  const std::vector<unsigned> body = payload.symbols();
  // Counts the whole code, this symbol included: a body of 20 gives 4 + 1 + 20 + 3 = 28, written
  // "W". The remainder by 32 keeps it to one symbol.
  const size_t length = kMarkLength + 1 + body.size() + kCheckLength;
  symbols.push_back(static_cast<unsigned>(length % 32));
  symbols.insert(symbols.end(), body.begin(), body.end());
  // Taken over the mark and the length as well as the body; the decoder computes it over the same
  // part.
  const std::vector<unsigned> check = symbolsOf(checkValue(symbols), kCheckLength);
  symbols.insert(symbols.end(), check.begin(), check.end());
  return textOf(symbols);
}

ordered_json decodeSettingsCode(const SettingsCodeLayout& layout, std::string_view code) {
  // The checks run from the outside in: characters, least length, format, mark, length, check
  // value. Format and mark come before the length and the check value, so that a code from another
  // release is reported as such and not as a typing error.
  std::vector<unsigned> symbols;
  for (size_t i = 0; i < code.size(); ++i) {
    const int value = symbolValue(code[i]);
    if (value < 0) {
      // The whole character (a pasted text may hold any), escaped where it is no printable one.
      size_t end = i + 1;
      while (end < code.size() && end - i < 4 && isUtf8Continuation(code[end])) ++end;
      throw SettingsCodeError(
          Fault::kCharacter,
          message("The settings code holds \"", shownName(code.substr(i, end - i)),
                  "\" at character ", utf8Characters(code.substr(0, i)) + 1,
                  ", which no settings code has: they are made of letters and digits only."));
    }
    symbols.push_back(static_cast<unsigned>(value));
  }
  // Also makes the fixed positions read below exist.
  if (symbols.size() < kMarkLength + 1 + kCheckLength) {
    throw SettingsCodeError(Fault::kLength, message("The settings code is too short (", code.size(),
                                                    " characters): it is incomplete."));
  }
  if (symbols[0] != static_cast<unsigned>(kSettingsCodeFormat)) {
    throw SettingsCodeError(
        Fault::kVersion,
        message("The settings code is of format ", code[0], ", and this release reads format ",
                kSettingsCodeFormat, ": it was made by another release of the randomizer."));
  }
  const std::string mark = textOf(std::vector<unsigned>(symbols.begin(), symbols.begin() + 4));
  if (mark != layout.mark) {
    throw SettingsCodeError(Fault::kVersion,
                            "The settings code has the version mark " + mark +
                                ", and this release's is " + layout.mark +
                                ": it was made by a release with other settings and cannot be read "
                                "here.");
  }
  if (symbols[kMarkLength] != symbols.size() % 32) {
    throw SettingsCodeError(
        Fault::kLength,
        message("The settings code has ", symbols.size(),
                " characters, which its length character does not allow: characters are "
                "missing or extra."));
  }
  const std::vector<unsigned> checked(symbols.begin(), symbols.end() - kCheckLength);
  if (symbolsOf(checkValue(checked), kCheckLength) !=
      std::vector<unsigned>(symbols.end() - kCheckLength, symbols.end())) {
    throw SettingsCodeError(Fault::kCheck,
                            "The settings code does not match its check value: a character is "
                            "wrong.");
  }

  // Leaves out the mark and the length symbol; the check symbols are already gone from checked.
  BitReader reader(std::vector<unsigned>(checked.begin() + kMarkLength + 1, checked.end()));
  ordered_json settings = ordered_json::object();
  for (const CodeField& field : layout.fields) {
    const uint64_t value = reader.get(fieldBits(field));
    switch (field.kind) {
      case CodeField::Kind::kSwitch:
        settings[field.key] = value != 0;
        break;
      case CodeField::Kind::kOption:
        // The bits can hold more than the choices use: four choices take 3 bits, so 5 to 7 can
        // turn up although the encoder does not write them.
        if (value > field.values.size()) BitReader::damaged("an option past its group");
        // (Checked against the group's size above: it fits a size_t.)
        settings[field.key] =
            value == 0 ? std::string("None") : field.values[static_cast<size_t>(value - 1)];
        break;
      case CodeField::Kind::kNumber:
        // The same for numbers: 1 to 100 takes 7 bits, which reach 127, while the largest distance
        // is 99.
        if (value > static_cast<uint64_t>(field.max) - static_cast<uint64_t>(field.min)) {
          BitReader::damaged("a number past its range");
        }
        settings[field.key] = static_cast<int64_t>(static_cast<uint64_t>(field.min) + value);
        break;
    }
  }
  uint64_t zigzag = 0;
  for (size_t group = 0;; ++group) {
    if (group == kMaxSeedGroups) BitReader::damaged("a seed of more than 64 bits");
    const bool more = reader.get(1) != 0;
    const uint64_t bits = reader.get(kSeedGroupBits);
    const unsigned shift = static_cast<unsigned>(group) * kSeedGroupBits;
    // At the tenth group the shift is 63 and a single bit still fits, so a value above 1 there is
    // refused. The first group skips the test, since shifting by 64 is undefined.
    if (shift > 0 && (bits >> (64 - shift)) != 0) BitReader::damaged("a seed of more than 64 bits");
    // A last group of zeros after the first would give another code for the same seed.
    if (!more && group > 0 && bits == 0) BitReader::damaged("a seed written too long");
    zigzag |= bits << shift;
    if (!more) break;
  }
  reader.finish();
  // Undoes the zigzag: an even value is halved, an odd one is halved and has its bits flipped. 200
  // gives 100, and 199 gives 99 flipped, which is -100.
  settings[keys::kSeed] = static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
  return settings;
}

ordered_json decodePastedCode(const SettingsCodeLayout& layout, std::string_view pasted) {
  // What chats and the command line wrap around a code: the label the command line prints it
  // with, blanks and line breaks, and hyphens between groups of characters.
  std::string_view text = pasted;
  const size_t start = text.find_first_not_of(" \t\r\n");
  // A text of blanks alone is left as it is; the loop below empties it and it ends in the error
  // for an empty code.
  if (start != std::string_view::npos) text.remove_prefix(start);
  constexpr std::string_view kLabel = "settings code:";
  if (text.size() >= kLabel.size() &&
      std::equal(kLabel.begin(), kLabel.end(), text.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    // The label has to go while it is still whole: its letters would otherwise be taken for
    // symbols of the code.
    text.remove_prefix(kLabel.size());
  }
  std::string code;
  for (const char c : text) {
    // Blanks and hyphens go wherever they stand, so a character position in a later error counts
    // within the stripped code, not the pasted text.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '-') code += c;
  }
  if (code.empty()) throw Error(std::string(kNoPastedCodeLine));
  return decodeSettingsCode(layout, code);
}

}  // namespace orvanta
