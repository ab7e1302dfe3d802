// The Hjson reader on arbitrary bytes: it may fail only with orvanta::Error, and whatever it
// accepts the writer must write and the reader read back to the same value.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "support/hjson.h"

namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
  return {
      bytesOf(R"({"b": 1, "a": [true, false, null, -2, 2.5e-3, "x\u00e9\ud83d\ude00", {}, []]})"),
      bytesOf("# settings\n{\n  release: 0.2.1\n  system: Steam\n  seed: 12345\n"
              "  items: true, items-chests: false\n  scale-vets-cost-option: None\n}\n"),
      bytesOf("// root without braces\nkey: value with spaces   \n'quoted key': 'it\\'s'\n"
              "list: [\n  1\n  2,\n  /* block */ 3,\n]\n"
              "text:\n  '''\n  first\n    indented\n  '''\nn: 18446744073709551616\n"),
      bytesOf("a: {b: {c: [[[{d: 1e999}]]]}}\nx: http://host/path # kept\ny: \"\\t\\n\\\\\"\n"),
      bytesOf("[1,2,3,'''x''',\"y\",true,-0]"),
      bytesOf("\xEF\xBB\xBF"
              "\xC3\xA4: \xE2\x9C\x93\r\nz: '''\r\n  a\r\n  '''\r\n"),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvanta::ordered_json value;
  try {
    value = orvanta::parseHjson(text);
  } catch (const orvanta::Error&) {
    return 0;
  }
  // Outside the try: an accepted value that cannot be written or read back is a fault.
  const std::string written = orvanta::writeHjson(value);
  if (orvanta::parseHjson(written) != value) std::abort();
  return 0;
}
