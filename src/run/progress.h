// The steps of a run as the front ends show them: a run's steps are known from its settings
// before it starts (which tables it reads, which stages and changes its switches turn on,
// what it writes), and the run reports each one as it begins, so that a front end draws a bar
// over them with the step's name. The report is a plain callback, which the window, a test or
// the web engine (handing it on to the page's script) implements.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// A step as it begins: index counts from 0; the steps before it are done.
struct RunStep {
  size_t index = 0;
  size_t count = 0;
  std::string name;
};

class RunProgress {
 public:
  using Callback = std::function<void(const RunStep&)>;
  // steps: the run's steps in order (runSteps or seedRunSteps); onStep may be empty.
  RunProgress(std::vector<std::string> steps, Callback onStep);

  // Reports the step name as it begins. Steps past the plan (a fault of the program) are
  // reported at the last index, so that a bar never runs past its end.
  void step(std::string_view name);

 private:
  std::vector<std::string> steps_;
  Callback onStep_;
  size_t reported_ = 0;
};

// The line a front end shows for a step begun seconds after the run began:
// "Step 3 of 20: Reading the table ItemDB (1.2 s)".
std::string progressLine(const RunStep& step, double seconds);

}  // namespace orvanta
