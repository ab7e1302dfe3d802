// Buffers that are filled right after they are made.
#pragma once

#include <cstddef>
#include <memory>

namespace orvanta {

// An array of n elements left uninitialised, for a big buffer that is filled next: it skips
// the zeroing that make_unique<T[]> does. (std::make_unique_for_overwrite does the same, but
// not every standard library the program is built with offers it.)
template <typename T>
std::unique_ptr<T[]> uninitializedArray(size_t n) {
  return std::unique_ptr<T[]>(new T[n]);
}

}  // namespace orvanta
