/*
 * Counts the steps a run reports and passes each to the callback as a position within the planned
 * list.
 */
#include "run/progress.h"

#include <algorithm>
#include <cstdio>

namespace orvanta {

RunProgress::RunProgress(std::vector<std::string> steps, Callback onStep)
    : steps_(std::move(steps)), onStep_(std::move(onStep)) {}

void RunProgress::step(std::string_view name) {
  const size_t at = reported_++;
  if (onStep_) {
    // With 20 planned steps a 21st report still gets index 19. An empty plan counts as one step,
    // which keeps count - 1 from wrapping below zero.
    const size_t count = std::max(steps_.size(), size_t{1});
    onStep_(RunStep{std::min(at, count - 1), count, std::string(name)});
  }
}

std::string progressLine(const RunStep& step, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", seconds);
  return "Step " + std::to_string(step.index + 1) + " of " + std::to_string(step.count) + ": " +
         step.name + " (" + time + " s)";
}

}  // namespace orvanta
