// SHA-1 through libmd (the WebAssembly build and the Linux release, where scripts/web-deps and
// scripts/linux-deps build it from Debian's source package; scripts/lib/zlib-libmd.sh says why
// libmd).
#include <md/sha1.h>

#include "support/sha1.h"

namespace orvanta {

struct Sha1Stream::Impl {
  SHA1_CTX ctx;
};

Sha1Stream::Sha1Stream() : impl_(std::make_unique<Impl>()) { SHA1Init(&impl_->ctx); }

Sha1Stream::~Sha1Stream() = default;

void Sha1Stream::update(ByteView bytes) { SHA1Update(&impl_->ctx, bytes.data(), bytes.size()); }

Sha1 Sha1Stream::finish() {
  Sha1 digest;
  SHA1Final(digest.data(), &impl_->ctx);
  return digest;
}

Sha1 getSHA(ByteView bytes) {
  Sha1Stream stream;
  stream.update(bytes);
  return stream.finish();
}

}  // namespace orvanta
