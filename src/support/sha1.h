// SHA-1 digests, as the pak format uses them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "support/bytes.h"

namespace orvanta {

using Sha1 = std::array<uint8_t, 20>;

// The 20-byte SHA-1 digest of bytes.
Sha1 getSHA(ByteView bytes);

// A digest over bytes that arrive in pieces.
class Sha1Stream {
 public:
  Sha1Stream();
  ~Sha1Stream();
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;
  void update(ByteView bytes);
  Sha1 finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
