#include "app/data/storage/box/box_frame.h"

#include <gtest/gtest.h>

#include "app/core/utils/crypto.h"
#include "tests/app/data/storage/box_frames.h"

namespace app {
namespace {

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// Golden bytes made outside this code (Python's zlib.crc32 and the openssl command line).
constexpr char kGoldenBoxKey[] = "BoxKeyForGoldenFrameTests32bytes";

std::string fixedIv(std::size_t n) {
  std::string iv(n, '\0');
  for (std::size_t i = 0; i < n; ++i) iv[i] = static_cast<char>(i);
  return iv;
}

TEST(BoxFrame, Crc32IsTheStandardOne) {
  EXPECT_EQ(crypto::crc32("123456789"), 0xCBF43926u);
  // Continuing from a seed equals one pass over the joined bytes.
  EXPECT_EQ(crypto::crc32("6789", crypto::crc32("12345")), 0xCBF43926u);
}

TEST(BoxFrame, EncryptedBoxSeedIsCrcOfKeyDigest) {
  EXPECT_EQ(BoxCipher(kGoldenBoxKey).crcSeed, 0xA1BC4BADu);
}

struct GoldenCase {
  const char* name;
  BoxKey key;
  std::optional<std::string> value;
  bool encrypted;
  const char* hex;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenFrames : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrames, EncodeAndDecode) {
  const auto& c = GetParam();
  std::optional<BoxCipher> cipher;
  if (c.encrypted) cipher.emplace(kGoldenBoxKey);
  const BoxCipher* cp = cipher ? &*cipher : nullptr;

  const QByteArray bytes = box_frame::encode(c.key, c.value, cp, fixedIv);
  EXPECT_EQ(bytes.toHex().toStdString(), c.hex);

  const auto frame = box_frame::decode(fromHex(c.hex), 0, cp);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->key, c.key);
  EXPECT_EQ(frame->length, static_cast<std::uint32_t>(bytes.size()));
  if (c.value) {
    ASSERT_TRUE(frame->value);
    EXPECT_EQ(std::get<std::string>(*frame->value), *c.value);
  } else {
    EXPECT_FALSE(frame->value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoldenFrames,
    ::testing::Values(
        // length 21 | kind 1 | 3 "abc" | type 4, count 3, "xyz" | crc
        GoldenCase{"TextKey", std::string("abc"), "xyz", false,
                   "150000000103616263040300000078797affd8d300"},
        // length 19 | kind 0 | 07 00 00 00 | type 4, count 1, "v" | crc
        GoldenCase{"IntegerKey", 7u, "v", false, "1300000000070000000401000000760752877f"},
        // A deletion frame has no value.
        GoldenCase{"Delete", std::string("abc"), std::nullopt, false, "0d000000010361626377edf6f2"},
        // IV 00..0f, then AES-256-CBC of the typed value; crc seeded from the key digest.
        GoldenCase{"Encrypted", std::string("abc"), "xyz", true,
                   "2d0000000103616263000102030405060708090a0b0c0d0e0fd3b768e60f5304fbd693ef6b3529"
                   "78e9d3a6796f"},
        GoldenCase{"EncryptedDelete", std::string("abc"), std::nullopt, true,
                   "0d0000000103616263e8b17fa6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxFrame, TextKeyLimitIs255Bytes) {
  EXPECT_NO_THROW(box_frame::encode(std::string(255, 'k'), "v", nullptr, fixedIv));
  EXPECT_THROW(box_frame::encode(std::string(256, 'k'), "v", nullptr, fixedIv), BoxError);
}

// Builds a frame around `inner` (key kind, key and value) with a correct checksum.
// The frame must fail to decode with an error naming `message`.
void expectFormatError(const QByteArray& frame, const char* message) {
  try {
    box_frame::decode(frame, 0, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const BoxFormatError& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

TEST(BoxFrame, UnderstoodOnlyWhenKindsAreKnown) {
  struct Case {
    const char* innerHex;
    const char* message;  // empty: decodes
  } cases[] = {
      {"0103616263", ""},
      {"02036162630400000000", "unknown box key kind 2"},
      {"0109616263", "box key runs past its frame"},
      {"01036162630d", "unknown box value type 13"},
      {"010361626309", "box value runs past its frame"},
      {"01036162630405000000787878", "runs past its frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.innerHex);
    const QByteArray frame = frameAround(fromHex(c.innerHex));
    if (!*c.message) {
      EXPECT_NO_THROW(box_frame::decode(frame, 0, nullptr));
      continue;
    }
    expectFormatError(frame, c.message);
  }
}

TEST(BoxFrame, BadFramesEndTheReading) {
  const QByteArray good = fromHex("150000000103616263040300000078797affd8d300");
  QByteArray flipped = good;
  flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
  QByteArray shortLength = good;
  shortLength[0] = 7;
  const QByteArray cases[] = {good.left(3), good.left(good.size() - 1), flipped, shortLength};
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    EXPECT_FALSE(box_frame::decode(bytes, 0, nullptr));
  }
}

TEST(BoxFrame, OtherValueTypesAreCheckedAndKept) {
  // Inner frame bytes: the text key "abc", then the typed value.
  struct Case {
    const char* valueHex;
    const char* message;  // empty: decodes to a kept value of that type
  } cases[] = {
      {"0503000000aabbcc", ""},            // byte list
      {"06010000000000000000000840", ""},  // integer list [3]
      {"0701000000000000000000f03f", ""},  // real list [1.0]
      {"08020000000100", ""},              // boolean list
      {"09020000000100000061"
       "00000000",
       ""},  // text list ["a", ""]
      {"0a02000000040100000061"
       "0301",
       ""},  // list ["a", true]
      {"0b01000000040100000061"
       "010000000000000040",
       ""},  // map {"a": 2}
      {"0c010000000162"
       "01016b",
       ""},                          // references to b/"k"
      {"100000000000000000", ""},    // date-time
      {"12000000000000000001", ""},  // date-time with zone
      {"11023132", ""},              // big integer 12
      {"120000000000000000", "runs past its frame"},
      {"110231", "runs past its frame"},
      {"0a05000000040100000061", "runs past its frame"},  // five items, one there
      {"0a01000000"
       "0d",
       "unknown box value type 13"},  // an unknown item type
      {"0c010000000162"
       "02016b",
       "unknown box key kind 2"},
      {"0605000000", "runs past its frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valueHex);
    const QByteArray value = fromHex(c.valueHex);
    const QByteArray frame = frameAround(fromHex("0103616263") + value);
    if (!*c.message) {
      const auto decoded = box_frame::decode(frame, 0, nullptr);
      ASSERT_TRUE(decoded && decoded->value);
      const auto* other = std::get_if<BoxOtherValue>(&*decoded->value);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->type, static_cast<std::uint8_t>(value[0]));
      EXPECT_EQ(other->payload, value.mid(1).toStdString());
      continue;
    }
    expectFormatError(frame, c.message);
  }
}

TEST(BoxFrame, IntegersOutsideTheRangeAreDamage) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"0000000000000840", 3},
      {"000000000000e0c3", INT64_MIN},     // -2^63
      {"000000000000e043", std::nullopt},  // 2^63
      {"000000000000f87f", std::nullopt},  // NaN
      {"000000000000f07f", std::nullopt},  // infinity
      {"000000000000f0ff", std::nullopt},  // minus infinity
  };
  for (const auto& [bits, expected] : cases) {
    SCOPED_TRACE(bits);
    const QByteArray frame = frameAround(fromHex("010361626301") + fromHex(bits));
    if (expected) {
      const auto decoded = box_frame::decode(frame, 0, nullptr);
      ASSERT_TRUE(decoded && decoded->value);
      EXPECT_EQ(std::get<std::int64_t>(*decoded->value), *expected);
    } else {
      EXPECT_THROW(box_frame::decode(frame, 0, nullptr), BoxFormatError);
    }
  }
}

}  // namespace
}  // namespace app
