// Errors of the whole system: one exception type carrying a message, and a checking helper
// for structural expectations (never assert()).
#pragma once

#include <stdexcept>
#include <string>

namespace orvanta {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws Error(message) when cond is false.
inline void require(bool cond, const std::string& message) {
  if (!cond) throw Error(message);
}
inline void require(bool cond, const char* message) {
  if (!cond) throw Error(message);
}

}  // namespace orvanta
