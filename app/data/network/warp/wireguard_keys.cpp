/*
 * Makes X25519 key pairs for WireGuard with OpenSSL and offers the raw curve operations beside
 * them. generateKeypair draws random bytes, clamps them, derives the public key and returns both
 * as Base64. The raw functions report failure as none, while generateKeypair throws.
 */
#include "app/data/network/warp/wireguard_keys.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <memory>
#include <stdexcept>

namespace app::WireguardKeys {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Standard Base64 with padding: 32 bytes give 44 characters.
QString base64(const X25519Bytes& bytes) {
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toBase64());
}

}  // namespace

// Brings a scalar into X25519's form: the lowest three bits cleared, the top bit cleared and the
// one below it set. A first byte of 0xFF becomes 0xF8; a last byte of 0xFF becomes 0x7F, and 0x00
// becomes 0x40.
X25519Bytes clamp(X25519Bytes scalar) {
  scalar[0] &= 248;
  scalar[31] &= 127;
  scalar[31] |= 64;
  return scalar;
}

// Computes the shared secret of a private scalar and a peer's public value u. The smart pointers
// free the OpenSSL objects on each return path.
std::optional<X25519Bytes> x25519(const X25519Bytes& scalar, const X25519Bytes& u) {
  KeyPtr own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, scalar.data(), scalar.size()),
             EVP_PKEY_free);
  KeyPtr peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, u.data(), u.size()),
              EVP_PKEY_free);
  if (!own || !peer) return std::nullopt;
  CtxPtr ctx(EVP_PKEY_CTX_new(own.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
    return std::nullopt;
  X25519Bytes out{};
  size_t length = out.size();
  // length goes in as the buffer's size and comes back as the bytes written, so a short result is
  // refused too.
  if (EVP_PKEY_derive(ctx.get(), out.data(), &length) != 1 || length != out.size())
    return std::nullopt;
  return out;
}

std::optional<X25519Bytes> publicKey(const X25519Bytes& scalar) {
  KeyPtr own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, scalar.data(), scalar.size()),
             EVP_PKEY_free);
  if (!own) return std::nullopt;
  X25519Bytes out{};
  size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(own.get(), out.data(), &length) != 1 || length != out.size())
    return std::nullopt;
  return out;
}

WireguardKeypair generateKeypair() {
  X25519Bytes scalar{};
  // RAND_bytes returns 1 only on success; going on otherwise would make a key from the zeroed
  // array.
  if (RAND_bytes(scalar.data(), static_cast<int>(scalar.size())) != 1)
    throw std::runtime_error("no secure random bytes available");
  // Clamped before encoding, so the private key text is already in its final form.
  scalar = clamp(scalar);
  const auto pub = publicKey(scalar);
  if (!pub) throw std::runtime_error("X25519 key derivation failed");
  WireguardKeypair pair{base64(scalar), base64(*pub)};
  // Wipes the local scalar once it is encoded. OPENSSL_cleanse is used because a plain memset
  // before the return could be optimised away.
  OPENSSL_cleanse(scalar.data(), scalar.size());
  return pair;
}

}  // namespace app::WireguardKeys
