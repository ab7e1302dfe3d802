// SHA-1 through OpenSSL's libcrypto (Linux and other POSIX systems).
#include "support/sha1.h"

#include <openssl/evp.h>

namespace orvanta {

Sha1 getSHA(ByteView bytes) {
  Sha1 digest;
  unsigned int length = 0;
  // Success is a return of 1; the length check makes sure that all 20 bytes were written, since
  // the array starts uninitialised.
  require(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) ==
                  1 &&
              length == digest.size(),
          "SHA-1 digest failed");
  return digest;
}

struct Sha1Stream::Impl {
  // Owned by the stream: made in the constructor, freed in the destructor.
  EVP_MD_CTX* ctx = nullptr;
};

Sha1Stream::Sha1Stream() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  require(impl_->ctx != nullptr && EVP_DigestInit_ex(impl_->ctx, EVP_sha1(), nullptr) == 1,
          "SHA-1 digest failed to start");
}

Sha1Stream::~Sha1Stream() { EVP_MD_CTX_free(impl_->ctx); }

void Sha1Stream::update(ByteView bytes) {
  require(EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()) == 1, "SHA-1 digest failed");
}

// Ends the stream: the context is not started again here, so neither update nor finish may follow.
Sha1 Sha1Stream::finish() {
  Sha1 digest;
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(impl_->ctx, digest.data(), &length) == 1 && length == digest.size(),
          "SHA-1 digest failed");
  return digest;
}

}  // namespace orvanta
