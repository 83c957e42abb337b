#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace app {

using X25519Bytes = std::array<std::uint8_t, 32>;

// A WireGuard key pair, each key the standard Base64 (44 characters) of 32 bytes.
struct WireguardKeypair {
  QString privateKey;
  QString publicKey;
};

namespace WireguardKeys {

// A fresh private key from the system's secure random source, clamped, and its public key.
WireguardKeypair generateKeypair();

// Clears the low three bits of byte 0 and bit 7 of byte 31, and sets bit 6 of byte 31.
X25519Bytes clamp(X25519Bytes scalar);

// X25519 of the scalar with the u-coordinate (RFC 7748); none when OpenSSL refuses (for
// example an all-zero result).
std::optional<X25519Bytes> x25519(const X25519Bytes& scalar, const X25519Bytes& u);

// X25519 of the scalar with the base point u = 9: the public key.
std::optional<X25519Bytes> publicKey(const X25519Bytes& scalar);

}  // namespace WireguardKeys
}  // namespace app
