// The settings code on arbitrary text, over a layout with every kind of field (a spin box
// spanning every 64-bit number among them): decoding may fail only with SettingsCodeError, and
// a code it accepts encodes back to itself, written in capitals. The same bytes are also read
// as settings (switches, options, numbers and a seed) whose code must decode to them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "run/settings_code.h"

namespace {

const orvanta::SettingsCodeLayout& layout() {
  static const orvanta::SettingsCodeLayout kLayout =
      orvanta::settingsCodeLayout(orvanta::parseSettingsTab(orvanta::parseHjson(R"({
    "Settings": {
      "F": [
        {"name": "a", "type": "checkbutton", "label": "A", "indent": [{"name": "a1", "label": "A1"}]},
        {"name": "n", "type": "spinbox", "label": "N", "spinbox": {"min": -3, "max": 9, "default": 0}},
        {"name": "w", "type": "spinbox", "label": "W",
         "spinbox": {"min": -9223372036854775808, "max": 9223372036854775807, "default": 0}}
      ],
      "G": [
        {"name": "r", "type": "radiobutton", "label": "R",
         "radio": [{"label": "x", "value": 2}, {"label": "y", "value": "3"}, {"label": "z", "value": 5}]}
      ]
    }
  })")["Settings"]));
  return kLayout;
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

uint64_t take(const uint8_t*& data, size_t& size) {
  uint64_t value = 0;
  const size_t n = size < 8 ? size : 8;
  for (size_t i = 0; i < n; ++i) value = value << 8 | data[i];
  data += n;
  size -= n;
  return value;
}

}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
  orvanta::ordered_json settings = {{"a", true},        {"a1", false}, {"n", -3},
                                    {"w", INT64_MIN},   {"r", true},   {"r-option", "5"},
                                    {"seed", 100000000}};
  const std::string code = orvanta::encodeSettingsCode(layout(), settings);
  settings["w"] = 12;
  settings["seed"] = -1;
  return {bytesOf(code), bytesOf(orvanta::encodeSettingsCode(layout(), settings)),
          bytesOf("1CY1NZZZYZYQTJTJ4RA22"), bytesOf("\x01\x80\x7f\xff\xfe\x10\x40\x00\x01\x02")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const orvanta::ordered_json decoded = orvanta::decodeSettingsCode(layout(), text);
    std::string capitals(text);
    for (char& c : capitals) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c == 'O') c = '0';
      if (c == 'I' || c == 'L') c = '1';
    }
    if (orvanta::encodeSettingsCode(layout(), decoded) != capitals) std::abort();
  } catch (const orvanta::SettingsCodeError&) {
  }

  // The bytes as settings.
  const uint64_t bits = take(data, size);
  orvanta::ordered_json settings = orvanta::ordered_json::object();
  settings["a"] = (bits & 1) != 0;
  settings["a1"] = (bits & 2) != 0;
  settings["n"] = static_cast<int64_t>((bits >> 2) % 13) - 3;
  settings["w"] = static_cast<int64_t>(take(data, size));
  settings["r"] = (bits & 64) != 0;
  const char* options[] = {"None", "2", "3", "5"};
  settings["r-option"] = options[(bits >> 7) & 3];
  settings["seed"] = static_cast<int64_t>(take(data, size));
  if (orvanta::decodeSettingsCode(layout(), orvanta::encodeSettingsCode(layout(), settings)) !=
      settings) {
    std::abort();
  }
  return 0;
}
