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

  // Reports the step name as it begins. A step the plan does not hold next (a fault of the
  // program) is still reported, at the last index, and counted in unplanned().
  void step(std::string_view name);

  const std::vector<std::string>& steps() const { return steps_; }
  // The names reported so far, in order.
  const std::vector<std::string>& reported() const { return reported_; }
  size_t unplanned() const { return unplanned_; }

 private:
  std::vector<std::string> steps_;
  Callback onStep_;
  std::vector<std::string> reported_;
  size_t unplanned_ = 0;
};

// The line a front end shows for a step begun seconds after the run began:
// "Step 3 of 20: Reading the table ItemDB (1.2 s)".
std::string progressLine(const RunStep& step, double seconds);

}  // namespace orvanta
