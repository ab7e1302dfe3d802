// SHA-1 through Windows' own cryptography (CNG), so that the Windows build links no
// cryptography library of its own.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "support/error.h"
#include "support/sha1.h"

namespace orvanta {
namespace {

// The algorithm provider, opened once for the process.
BCRYPT_ALG_HANDLE provider() {
  static const BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    require(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA1_ALGORITHM, nullptr, 0) >= 0,
            "SHA-1 digest failed to start");
    return h;
  }();
  return handle;
}

void hashData(BCRYPT_HASH_HANDLE hash, ByteView bytes) {
  // BCryptHashData takes at most 4 GiB less one byte a call.
  size_t at = 0;
  while (at < bytes.size()) {
    const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, ULONG_MAX));
    require(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + at), n, 0) >= 0,
            "SHA-1 digest failed");
    at += n;
  }
}

}  // namespace

struct Sha1Stream::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha1Stream::Sha1Stream() : impl_(std::make_unique<Impl>()) {
  require(BCryptCreateHash(provider(), &impl_->hash, nullptr, 0, nullptr, 0, 0) >= 0,
          "SHA-1 digest failed to start");
}

Sha1Stream::~Sha1Stream() {
  if (impl_->hash != nullptr) BCryptDestroyHash(impl_->hash);
}

void Sha1Stream::update(ByteView bytes) { hashData(impl_->hash, bytes); }

Sha1 Sha1Stream::finish() {
  Sha1 digest;
  require(BCryptFinishHash(impl_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) >= 0,
          "SHA-1 digest failed");
  return digest;
}

Sha1 getSHA(ByteView bytes) {
  Sha1Stream stream;
  stream.update(bytes);
  return stream.finish();
}

}  // namespace orvanta
