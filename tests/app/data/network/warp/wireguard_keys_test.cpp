/*
 * Holds the X25519 functions to published answers, then holds freshly generated keypairs to those
 * same functions. Keys travel as 32-byte arrays; hex is used to state and print the vectors, and
 * base64 is the form in which a generated pair arrives. The generated pairs are checked last by
 * decoding the private key and deriving its public key again.
 */
#include "app/data/network/warp/wireguard_keys.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace app {
namespace {

X25519Bytes fromHex(const char* hex) {
  const QByteArray bytes = QByteArray::fromHex(hex);
  X25519Bytes out{};
  EXPECT_EQ(bytes.size(), 32);
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

std::string toHex(const X25519Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), 32).toHex().toStdString();
}

X25519Bytes basePoint() {
  X25519Bytes nine{};
  // The coordinate is little-endian, so the value 9 sits in the first byte.
  nine[0] = 9;
  return nine;
}

// RFC 7748, section 6.1.
TEST(WireguardKeysTest, DiffieHellmanVectorsOfRfc7748) {
  const auto alice = fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const auto bob = fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const auto alicePublic = WireguardKeys::publicKey(alice);
  const auto bobPublic = WireguardKeys::publicKey(bob);
  // Has to be fatal, because both results are dereferenced below.
  ASSERT_TRUE(alicePublic && bobPublic);
  EXPECT_EQ(toHex(*alicePublic),
            "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(toHex(*bobPublic), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const char* shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  EXPECT_EQ(toHex(*WireguardKeys::x25519(alice, *bobPublic)), shared);
  EXPECT_EQ(toHex(*WireguardKeys::x25519(bob, *alicePublic)), shared);
}

// RFC 7748, section 5.2: k = X25519(k, u), u = the old k, starting from k = u = 9.
TEST(WireguardKeysTest, IteratedVectorsOfRfc7748) {
  X25519Bytes k = basePoint();
  X25519Bytes u = basePoint();
  for (int i = 1; i <= 1000; ++i) {
    const auto next = WireguardKeys::x25519(k, u);
    ASSERT_TRUE(next);
    // u must take the old k before k is overwritten, or both inputs of the next round would be the
    // same value.
    u = k;
    k = *next;
    if (i == 1) {
      EXPECT_EQ(toHex(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    }
  }
  EXPECT_EQ(toHex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(WireguardKeysTest, ClampingOfTheAllZeroKey) {
  const X25519Bytes clamped = WireguardKeys::clamp(X25519Bytes{});
  X25519Bytes expected{};
  // Clamping clears the low three bits of byte 0 and the top bit of byte 31, then sets bit 6 of
  // byte 31, which is 64.
  expected[31] = 64;
  EXPECT_EQ(clamped, expected);
  // The public key is X25519 of the clamped scalar with the base point.
  EXPECT_EQ(WireguardKeys::publicKey(clamped), WireguardKeys::x25519(clamped, basePoint()));
}

TEST(WireguardKeysTest, GeneratedKeysAreClampedAndMatch) {
  for (int round = 0; round < 20; ++round) {
    const WireguardKeypair pair = WireguardKeys::generateKeypair();
    // Base64 writes 32 bytes as 11 groups of 4 characters, padding included.
    ASSERT_EQ(pair.privateKey.size(), 44);
    ASSERT_EQ(pair.publicKey.size(), 44);
    const QByteArray raw = QByteArray::fromBase64(pair.privateKey.toLatin1());
    ASSERT_EQ(raw.size(), 32);
    // Clamping fixes five bits in all, so an unclamped random key would still pass one time in 32;
    // the twenty rounds make such luck negligible.
    EXPECT_EQ(raw[0] & 7, 0);
    EXPECT_EQ(raw[31] & 0x80, 0);
    EXPECT_EQ(raw[31] & 0x40, 0x40);
    X25519Bytes scalar{};
    std::copy(raw.begin(), raw.end(), scalar.begin());
    const auto pub = WireguardKeys::publicKey(scalar);
    ASSERT_TRUE(pub);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pub->data()), 32).toBase64(),
              pair.publicKey.toLatin1());
  }
}

}  // namespace
}  // namespace app
