// Hjson reading scales linearly with the input, next to nlohmann's own JSON parser on the same
// data as a floor:
//   an object of N members (duplicate-key index, member order kept)
//   one line holding N numbers (a quoteless number must not scan to the end of its line)
// Complexity() reports the fitted order; items per second should stay roughly flat as N grows
// (nlohmann's ordered_json parser itself is quadratic in the member count: it looks each key up
// by scanning the members).
#include <benchmark/benchmark.h>

#include <string>

#include "support/hjson.h"

namespace {

using orvanta::ordered_json;

std::string members(int64_t n, bool hjson) {
  std::string text = hjson ? "" : "{";
  for (int64_t i = 0; i < n; ++i) {
    const std::string k = "key" + std::to_string(i * 7919 % n);  // not in sorted order
    text += hjson ? k + ": value " + std::to_string(i) + "\n"
                  : (i ? "," : "") + ("\"" + k + "\": \"value " + std::to_string(i) + "\"");
  }
  return hjson ? text : text + "}";
}

std::string numberLine(int64_t n) {
  std::string text = "[";
  for (int64_t i = 0; i < n; ++i) text += std::to_string(i) + ",";
  return text + "0]";
}

ordered_json hjson(const std::string& text) { return orvanta::parseHjson(text); }
ordered_json json(const std::string& text) { return ordered_json::parse(text); }
std::string hjsonMembers(int64_t n) { return members(n, true); }
std::string jsonMembers(int64_t n) { return members(n, false); }

void BM_Parse(benchmark::State& state, std::string (*make)(int64_t),
              ordered_json (*parse)(const std::string&)) {
  const std::string text = make(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(parse(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
void sizes(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
}

BENCHMARK_CAPTURE(BM_Parse, HjsonMembers, hjsonMembers, hjson)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Parse, JsonFloorMembers, jsonMembers, json)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Parse, HjsonNumberLine, numberLine, hjson)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Parse, JsonFloorNumberLine, numberLine, json)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
