// Known answers made by vectors/make_vectors.sh with the openssl command line.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/core/config/key_provider.h"
#include "app/core/utils/aes256.h"
#include "app/core/utils/crypto.h"
#include "app/data/storage/stored_value_cipher.h"
#include "tests/support/test_paths.h"

namespace app {
namespace {

using VectorsJson = nlohmann::json;

// Known-answer vectors made by vectors/make_vectors.sh with the openssl command line.
const VectorsJson& vectors() {
  // Parsed once, on first use, and kept until the program ends, so references into it stay valid
  // throughout the tests.
  static const VectorsJson v = [] {
    std::ifstream in(test_support::sourcePath("tests/app/data/storage/vectors/vectors.json"));
    return VectorsJson::parse(in);
  }();
  return v;
}

std::string unhex(const std::string& hex) { return *crypto::fromHex(hex); }

TEST(StoredValueCipher, MatchesOpensslVectors) {
  // Each vector is checked in both directions, so an error that encryption and decryption share
  // cannot cancel itself out.
  for (const auto& v : vectors()["storedValue"]) {
    SCOPED_TRACE(v["plain"].get<std::string>());
    const auto key = v["key"].get<std::string>();
    const auto iv = v["iv"].get<std::string>();
    EXPECT_EQ(stored_value_cipher::encrypt(v["plain"].get<std::string>(), key, iv),
              v["hex"].get<std::string>());
    EXPECT_EQ(stored_value_cipher::decrypt(v["hex"].get<std::string>(), key, iv),
              v["plain"].get<std::string>());
  }
}

TEST(StoredValueCipher, CounterCarriesAcrossAll128Bits) {
  for (const auto& v : vectors()["counter"]) {
    // Calls the counter mode directly on raw bytes, without padding or a UTF-8 check, so a
    // mismatch points at the counter.
    EXPECT_EQ(crypto::toHexLower(
                  *crypto::aesCtr(unhex(v["keyHex"]), unhex(v["ivHex"]), unhex(v["plainHex"]))),
              v["cipherHex"].get<std::string>());
  }
}

// A large value (the dashboard) is encrypted in pieces: the counter runs on across them and into
// the padding, as over the whole padded text at once.
TEST(StoredValueCipher, ALargeTextEncryptsAsInOneBlock) {
  const auto& v = vectors()["storedValue"][0];
  const auto key = v["key"].get<std::string>();
  const auto iv = v["iv"].get<std::string>();
  // One byte below 16 KiB, exactly 16 KiB, and a longer uneven size. Padding adds 1, 16 and 9
  // bytes to them, so it completes a block, forms a block of its own, and fills up a partial one.
  for (const std::size_t size : {16u * 1024 - 1, 16u * 1024, 40u * 1024 + 7}) {
    std::string plain(size, 'a');
    // The alphabet's 26 letters do not line up with 16-byte blocks, so neighbouring blocks differ
    // and a repeated or swapped piece would be noticed.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(stored_value_cipher::encrypt(plain, key, iv),
              crypto::toHexLower(*crypto::aesCtr(key, iv, crypto::pkcs7Pad(plain))))
        << size;
    EXPECT_EQ(stored_value_cipher::decrypt(*stored_value_cipher::encrypt(plain, key, iv), key, iv),
              plain);
  }
}

TEST(StoredValueCipher, DamagedTextsGiveNone) {
  const auto& v = vectors()["storedValue"][0];
  const auto key = v["key"].get<std::string>();
  const auto iv = v["iv"].get<std::string>();
  const std::string hex = v["hex"];
  // An odd last digit is ignored.
  EXPECT_EQ(stored_value_cipher::decrypt(hex + "7", key, iv), v["plain"].get<std::string>());
  // Thirty digits are 15 good bytes; the pair that would complete the block is not hexadecimal.
  EXPECT_EQ(stored_value_cipher::decrypt(hex.substr(0, 30) + "zz", key, iv), std::nullopt);
  // The digits are fine here, but 15 bytes are not a whole padded block.
  EXPECT_EQ(stored_value_cipher::decrypt(hex.substr(0, 30), key, iv), std::nullopt);
  // This key is 16 bytes long, a valid AES length, so decryption does run and the text has to be
  // refused for what comes out of it.
  EXPECT_EQ(stored_value_cipher::decrypt(hex, "wrong key of 16b", iv), std::nullopt);
  // Five bytes are no AES key length, so encryption gives no result either.
  EXPECT_EQ(stored_value_cipher::encrypt("x", "short", iv), std::nullopt);
  // Well-padded blocks whose bytes are not UTF-8: a bad continuation, a cut sequence, a
  // surrogate.
  for (const char* bad : {"\xC3\x28", "ok\xE2\x82", "\xED\xA0\x80"}) {
    // Padding and encrypting by hand gives data whose length and padding are right, which leaves
    // the UTF-8 check as the one that must refuse it.
    const std::string hexOfBad =
        crypto::toHexLower(*crypto::aesCtr(key, iv, crypto::pkcs7Pad(bad)));
    EXPECT_EQ(stored_value_cipher::decrypt(hexOfBad, key, iv), std::nullopt) << hexOfBad;
  }
}

TEST(StoredValueCipher, EveryDigitAndEveryPaddingByteIsChecked) {
  // Each byte that is not a hexadecimal digit, at the first, a middle and the last pair's place.
  const std::string good = "00ff7A9b";
  // The length is given because the first byte is zero, and a plain C string would end there.
  EXPECT_EQ(crypto::fromHex(good), std::string("\x00\xff\x7a\x9b", 4));
  EXPECT_EQ(crypto::fromHex(good + "c"), std::string("\x00\xff\x7a\x9b", 4));
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // The cast matters: isxdigit is undefined for negative values, which bytes from 128 up become
    // where char is signed.
    if (std::isxdigit(static_cast<unsigned char>(c))) continue;
    // Positions 0, 3 and 7 cover the high digit of the first pair and the low digits of the second
    // and last pairs.
    for (const std::size_t at : {std::size_t{0}, std::size_t{3}, good.size() - 1}) {
      std::string bad = good;
      bad[at] = c;
      EXPECT_EQ(crypto::fromHex(bad), std::nullopt) << byte << " at " << at;
    }
  }
  // Padding: its length byte 1..16 and every byte of it the same; the block whole.
  const std::string block(13, 'x');
  // No value in unpadded means that the data must be refused. Thirteen bytes and three of value 3
  // fill one block and give the 13 back; sixteen bytes of value 16 are all padding and give an
  // empty text; a last byte of 17 exceeds the block size.
  const struct {
    std::string data;
    std::optional<std::string> unpadded;
  } cases[] = {
      {block + "\x03\x03\x03", block},
      {std::string(16, '\x10'), ""},
      {block + "\x02\x03\x03", std::nullopt},
      {block + "\x03\x03\x00", std::nullopt},
      {std::string(15, 'x') + "\x11", std::nullopt},
      {block + "\x03\x03", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // A copy, because the call shortens its argument.
    std::string data = c.data;
    EXPECT_EQ(crypto::pkcs7UnpadInPlace(data), c.unpadded.has_value()) << c.data.size();
    // On refusal the data must be left as it was, which is why the expected value falls back to
    // the input.
    EXPECT_EQ(data, c.unpadded.value_or(c.data));
    EXPECT_EQ(crypto::pkcs7Unpad(c.data), c.unpadded);
  }
}

TEST(SaltedFormat, MatchesOpensslVectors) {
  for (const auto& v : vectors()["salted"]) {
    SCOPED_TRACE(v["plain"].get<std::string>());
    EXPECT_EQ(Aes256::decryptSalted(v["base64"].get<std::string>(), v["pass"].get<std::string>()),
              v["plain"].get<std::string>());
  }
  const auto& v = vectors()["salted"][0];
  const std::string b64 = v["base64"];
  const std::string pass = v["pass"];
  // A wrong passphrase must give no value, not unreadable text.
  EXPECT_EQ(Aes256::decryptSalted(b64, "another pass"), std::nullopt);
  EXPECT_EQ(Aes256::decryptSalted("bm90IHNhbHRlZCBhdCBhbGwgLi4u", pass), std::nullopt);
  EXPECT_EQ(Aes256::decryptSalted("", pass), std::nullopt);
  // These characters lie outside the base64 alphabet, so there is nothing to decrypt.
  EXPECT_EQ(Aes256::decryptSalted("%%%", pass), std::nullopt);
}

KeyMaterial vectorMaterial() {
  const auto& m = vectors()["keyMaterial"];
  auto pieces = [&](const char* name) { return m[name].get<KeyMaterial::Pieces>(); };
  // The values are matched by position, so their order has to follow the members of KeyMaterial.
  // The last one is a fixed 32-character text and does not come from the vectors file.
  return KeyMaterial{pieces("encryptKey"),       pieces("encryptKeyIv"),
                     pieces("encryptKeyToken"),  pieces("encryptKeyIvToken"),
                     pieces("encryptKeyConfig"), pieces("superKey"),
                     std::string(32, 'b')};
}

TEST(KeyProvider, DerivesTheKeysFromThePieces) {
  const auto& m = vectors()["keyMaterial"];
  const KeyMaterial material = vectorMaterial();
  // Passing material replaces the built-in pieces, so the expected texts depend on the vectors
  // file alone.
  const KeyProvider keys(material);
  EXPECT_EQ(keys.getSuperKey(), m["superKeyText"].get<std::string>());
  EXPECT_EQ(keys.ENCRYPT_KEY(), m["encryptKeyText"].get<std::string>());
  EXPECT_EQ(keys.ENCRYPT_KEY_IV(), m["encryptKeyIvText"].get<std::string>());
  EXPECT_EQ(keys.ENCRYPT_KEY_TOKEN(), m["encryptKeyTokenText"].get<std::string>());
  EXPECT_EQ(keys.ENCRYPT_KEY_IV_TOKEN(), m["encryptKeyIvTokenText"].get<std::string>());
  EXPECT_EQ(keys.ENCRYPT_KEY_CONFIG(), m["encryptKeyConfigText"].get<std::string>());
}

TEST(KeyProvider, UnderivableKeyIsEmpty) {
  KeyMaterial material = vectorMaterial();
  // One piece is spoiled in each of two keys. The getters then return an empty string and do not
  // throw, so a caller has to test for emptiness.
  material.encryptKey[1] = "!!";
  material.encryptKeyIv[0] = "AAAA";
  EXPECT_EQ(KeyProvider(material).ENCRYPT_KEY(), "");
  EXPECT_EQ(KeyProvider(material).ENCRYPT_KEY_IV(), "");
}

TEST(KeyProvider, BuiltInMaterialGivesKeysOfTheStatedLengths) {
  // Without an argument the built-in material is used. Its values are not compared with anything,
  // only their lengths: 32 bytes for an AES-256 key and 16 for an IV.
  const KeyProvider keys;
  EXPECT_EQ(keys.ENCRYPT_KEY().size(), 32u);
  EXPECT_EQ(keys.ENCRYPT_KEY_IV().size(), 16u);
  EXPECT_EQ(keys.ENCRYPT_KEY_TOKEN().size(), 32u);
  EXPECT_EQ(keys.ENCRYPT_KEY_IV_TOKEN().size(), 16u);
  EXPECT_FALSE(keys.ENCRYPT_KEY_CONFIG().empty());
  EXPECT_FALSE(keys.getSuperKey().empty());
  EXPECT_EQ(keys.boxKey().size(), 32u);
  // Would catch the same pieces being entered for both keys, which the length checks cannot see.
  EXPECT_NE(keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_TOKEN());
}

}  // namespace
}  // namespace app
