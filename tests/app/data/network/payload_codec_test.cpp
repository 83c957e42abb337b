#include "app/data/network/payload_codec.h"

#include <gtest/gtest.h>

#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

// The key the fixtures were made with (make_payloads.sh).
const PayloadKey kKey{"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};

QString fixture(const char* name) {
  return QString::fromLatin1(testing::payloadFile(QString::fromLatin1(name)));
}

TEST(PayloadCodecTest, DecodesTheDemoDashboard) {
  const auto data = decodePayload(fixture("demo_dashboard.payload"), kKey);
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)["token"], "demo-token");
  EXPECT_EQ((*data)["User"]["username"], "demo");
  EXPECT_EQ((*data)["Services"][0]["countries"][0]["country_name_translations"]["fa"],
            "\xD8\xA2\xD9\x84\xD9\x85\xD8\xA7\xD9\x86");  // آلمان
}

TEST(PayloadCodecTest, NonAsciiTextArrivesIntact) {
  const auto data = decodePayload(fixture("unicode.payload"), kKey);
  ASSERT_TRUE(data);
  EXPECT_EQ(QString::fromStdString((*data)["User"]["name"].get<std::string>()),
            QString::fromUtf8("کاربر آزمایشی"));
  EXPECT_EQ(QString::fromStdString((*data)["greeting"].get<std::string>()),
            QString::fromUtf8("سلام 👋"));
  EXPECT_EQ(QString::fromStdString((*data)["token"].get<std::string>()), QString::fromUtf8("t-ü"));
}

TEST(PayloadCodecTest, BrokenPayloadsAreFailures) {
  struct Case {
    const char* name;
    QString text;
    PayloadKey key;
  };
  const std::vector<Case> cases = {
      {"bad Base64", fixture("bad_base64.payload"), kKey},
      {"bad padding", fixture("bad_padding.payload"), kKey},
      {"not gzip", fixture("not_gzip.payload"), kKey},
      {"not an object", fixture("not_object.payload"), kKey},
      {"wrong key", fixture("demo_dashboard.payload"), {"0123456789abcdef", "OrvantaTestIV123"}},
      {"bad key length", fixture("demo_dashboard.payload"), {"short", "OrvantaTestIV123"}},
      {"empty", QString(), kKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodePayload(c.text, c.key));
  }
}

TEST(PayloadCodecTest, BytesThatAreNotUtf8FallBackToOneCharacterPerByte) {
  EXPECT_EQ(utf8OrLatin1("caf\xC3\xA9"), QString::fromUtf8("café"));
  EXPECT_EQ(utf8OrLatin1("caf\xE9"), QString::fromLatin1("caf\xE9"));
}

TEST(PayloadCodecTest, TruncatedGzipIsRefused) {
  const QByteArray zipped =
      QByteArray::fromBase64("H4sIAOkNIGsC/6tWSlSyUkpSqgUAnFz2awkAAAA=");  // {"a":"b"}
  ASSERT_EQ(gunzip(zipped), QByteArray(R"({"a":"b"})"));
  EXPECT_FALSE(gunzip(zipped.left(zipped.size() - 6)));
}

}  // namespace
}  // namespace app
