// Errors of the whole system: one exception type carrying a message, and a checking helper
// for structural expectations (never assert()).
#pragma once

#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
inline void appendPart(std::string& out, std::string_view part) { out += part; }
inline void appendPart(std::string& out, char part) { out += part; }
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void appendPart(std::string& out,
                                                                           T part) {
  out += std::to_string(part);
}
}  // namespace detail

// Joins the parts (texts and integers) into one message.
template <typename... Parts>
std::string message(const Parts&... parts) {
  std::string out;
  (detail::appendPart(out, parts), ...);
  return out;
}

// Throws Error with the parts joined into one message when cond is false. The message is
// built only then, so checks on hot paths cost nothing more than the test.
template <typename... Parts>
inline void require(bool cond, const Parts&... parts) {
  if (!cond) [[unlikely]]
    throw Error(message(parts...));
}

}  // namespace orvanta
