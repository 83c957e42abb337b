// The hexadecimal decoder under the stored values: large texts are decoded 32 digits at a time
// and the rest one pair at a time, so each case is placed across both.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>

#include "app/core/utils/crypto.h"

namespace app {
namespace {

// 40 pairs: two blocks of 32 digits and 8 pairs after them.
const std::string kLong =
    "00112233445566778899aabbccddeeff"
    "0123456789abcdefABCDEF9876543210"
    "fF0a1B2c3D4e5F60";

TEST(HexDecoding, Cases) {
  const struct {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"7", ""},  // an odd last digit is ignored
      {"0a", "\x0a"},
      {"0A", "\x0a"},
      {"ff", "\xff"},
      {"FF", "\xff"},
      {"fF", "\xff"},
      {"00", std::string(1, '\0')},
      {"0g", std::nullopt},
      {"g0", std::nullopt},
      {"0 ", std::nullopt},
      {"/0", std::nullopt},  // the bytes next to the digits and letters
      {":0", std::nullopt},
      {"@0", std::nullopt},
      {"G0", std::nullopt},
      {"`0", std::nullopt},
      {"\xe1\x30", std::nullopt},  // 'a' with the top bit set
      {"\xb0\x30", std::nullopt},  // '0' with the top bit set
      {"\x10\x30", std::nullopt},  // '0' without bit 5
      {std::string(64, '0'), std::string(32, '\0')},
      {std::string(64, 'F') + "e", std::string(32, '\xff')},
      {std::string(64, 'a') + "ag", std::nullopt},  // the bad pair after a whole block
      {"g" + std::string(65, 'a'), std::nullopt},   // ... and in it
      {std::string(63, 'a') + "ga", std::nullopt},  // its last digit
      {std::string(31, 'a') + "g" + std::string(32, 'a'), std::nullopt},  // its first half's end
  };
  for (const auto& c : cases) EXPECT_EQ(crypto::fromHex(c.text), c.bytes) << "\"" << c.text << "\"";
}

// Every byte that is no hexadecimal digit is refused at every place of a text that is decoded
// in blocks and in pairs; the same text with digits there is read.
TEST(HexDecoding, EveryOtherByteAtEveryPlace) {
  const std::optional<std::string> whole = crypto::fromHex(kLong);
  ASSERT_TRUE(whole);
  EXPECT_EQ(crypto::toHexLower(*whole), [] {
    std::string lower = kLong;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }());
  for (int byte = 0; byte < 256; ++byte) {
    if (std::isxdigit(byte)) continue;
    for (std::size_t at = 0; at < kLong.size(); ++at) {
      std::string bad = kLong;
      bad[at] = static_cast<char>(byte);
      EXPECT_EQ(crypto::fromHex(bad), std::nullopt) << byte << " at " << at;
    }
  }
}

// Any bytes, written in digits of either case, come back whole, whatever their length.
TEST(HexDecoding, AnyBytesComeBackInEitherCase) {
  std::mt19937 random(20261218);
  for (int i = 0; i < 500; ++i) {
    std::string bytes(random() % 200, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string hex = crypto::toHexLower(bytes);
    for (char& c : hex) {
      if (random() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(crypto::fromHex(hex), bytes) << hex;
  }
}

}  // namespace
}  // namespace app
