/*
 * Sealed payloads are decoded here from two sources: fixture files made beforehand, and payloads
 * sealed at run time with zlib and OpenSSL. Some tests call a single step on its own (Base64
 * reading, inflating, UTF-8 repair), others run the whole decoder with a key. A refused input is
 * expected as an empty optional, never as an exception. The last test sends the same bytes through
 * the QString and the byte entry points and compares the results, so a change to one path has to
 * be matched in the other.
 */
#include "app/data/network/payload_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "app/core/utils/json_limits.h"
#include "tests/app/data/network/payload_sealing.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

// gzip of the bytes, made with zlib directly.
QByteArray gzip(const QByteArray& bytes) {
  // The zeroed stream makes zlib use its default allocators. MAX_WBITS is 15, and adding 16 asks
  // for a gzip header and trailer in place of the zlib ones.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound depends on the settings given to deflateInit2, so it is taken after that call. With
  // that much room a single deflate with Z_FINISH can reach Z_STREAM_END.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case and is cut to the bytes really written; total_out is
  // read before deflateEnd releases the stream's state.
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// The key the fixtures were made with (make_payloads.sh).
const PayloadKey kKey{"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};

// Latin-1 maps each byte to one character, so a deliberately broken fixture reaches the decoder
// with nothing repaired or dropped on the way.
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
  // The emoji needs four bytes in UTF-8 and a surrogate pair in a QString, so it covers text
  // outside the 16-bit range.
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
  // Each case breaks one thing. The wrong key has 16 characters, a valid AES-128 length, so its
  // failure has to come from the decoding itself; "short" has 5 and fits no AES key size.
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
  EXPECT_EQ(utf8WithReplacement("caf\xC3\xA9"), QString::fromUtf8("café"));
  // A stray invalid byte is replaced; the valid text around it stays intact.
  EXPECT_EQ(utf8WithReplacement("caf\xE9 \xD8\xA2"), QString::fromUtf8("caf\uFFFD \xD8\xA2"));
}

// White space at both ends goes, as QByteArray::trimmed drops it; any other stays and fails.
TEST(PayloadCodecTest, Base64IsReadWithoutTheWhiteSpaceAroundIt) {
  // Qt's own trimming and strict decoding set the expected result. Two blanks trim to an empty
  // text, which decodes to no bytes and is still a success. 0x0E, 0x1F and 0xA0 lie just outside
  // what trimmed removes, and the blank inside "QU JD" is no Base64 character, so these must fail.
  for (const QByteArray& text :
       {QByteArray(" QUJD\n"), QByteArray("\t\v\fQQ==\r"), QByteArray("  "), QByteArray("QQ==\x0e"),
        QByteArray("\x1fQQ=="), QByteArray("QU JD"), QByteArray("\xA0QUJD")}) {
    SCOPED_TRACE(text.toStdString());
    const auto qt =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const auto read = strictBase64(text);
    ASSERT_EQ(read.has_value(), static_cast<bool>(qt));
    if (read) {
      EXPECT_EQ(*read, qt.decoded);
    }
  }
}

TEST(PayloadCodecTest, TruncatedGzipIsRefused) {
  const QByteArray zipped =
      QByteArray::fromBase64("H4sIAOkNIGsC/6tWSlSyUkpSqgUAnFz2awkAAAA=");  // {"a":"b"}
  // The whole sample has to inflate first; otherwise the refusal below could come from a bad
  // sample and not from the cut.
  ASSERT_EQ(gunzip(zipped), QByteArray(R"({"a":"b"})"));
  // A gzip trailer is 8 bytes, so cutting 6 leaves the compressed data complete with 2 trailer
  // bytes. All the text could be recovered, yet the stream never reaches its end and has to be
  // refused.
  EXPECT_FALSE(gunzip(zipped.left(zipped.size() - 6)));
}

TEST(PayloadCodecTest, InflatingBeyondTheLimitFails) {
  const QByteArray small = gzip(QByteArray(1000, '0'));
  EXPECT_EQ(gunzip(small)->size(), 1000);
  // One byte over the limit is the smallest input that must fail. The check on the packed size
  // shows that it stays under 204,800 bytes, so the refusal has to rest on the inflated size.
  const QByteArray bomb = gzip(QByteArray(static_cast<qsizetype>(kMaxInflatedBytes) + 1, '0'));
  EXPECT_LT(bomb.size(), 200 * 1024);
  EXPECT_EQ(gunzip(bomb), std::nullopt);
}

TEST(PayloadCodecTest, HostileDashboardsAreRefusedNotFollowed) {
  // Two shapes that are valid JSON but costly to build: 60,000 arrays inside one another, and one
  // object with 20,001 members (k0 to k19999, then "end", which also takes care of the last
  // comma).
  QByteArray deep = "{\"a\":" + QByteArray(60000, '[') + QByteArray(60000, ']') + "}";
  QByteArray wide = "{";
  for (int i = 0; i < 20000; ++i) wide += "\"k" + QByteArray::number(i) + "\":0,";
  wide += "\"end\":0}";
  for (const QByteArray& document : {deep, wide}) {
    const QString text = QString::fromLatin1(gzip(document).toBase64());
    EXPECT_EQ(decompressDashboard(text), std::nullopt);
  }
  // A small nested document through the same gzip and Base64 steps must pass, which shows that the
  // two refusals come from the shape of the documents.
  const QString fine = QString::fromLatin1(gzip(R"({"a":[[1]]})").toBase64());
  EXPECT_NE(decompressDashboard(fine), std::nullopt);
}

// The byte path (no UTF-16 step) gives the text the QString path gives, and fails where it fails.
TEST(PayloadCodecTest, TheBytePathDecodesWhatTheTextPathDecodes) {
  using test::sealPayload;
  const QByteArray key = kKey.key.toUtf8();
  const QByteArray iv = kKey.iv.toUtf8();
  struct Case {
    const char* name;
    QByteArray text;
    PayloadKey key = kKey;
  };
  const std::vector<Case> cases = {
      {"demo", testing::payloadFile("demo_dashboard.payload")},
      {"unicode", testing::payloadFile("unicode.payload")},
      {"bad Base64", testing::payloadFile("bad_base64.payload")},
      {"bad padding", testing::payloadFile("bad_padding.payload")},
      {"not gzip", testing::payloadFile("not_gzip.payload")},
      {"not an object", testing::payloadFile("not_object.payload")},
      {"wrong key",
       testing::payloadFile("demo_dashboard.payload"),
       {"0123456789abcdef", "OrvantaTestIV123"}},
      {"empty", QByteArray()},
      {"spaces around", "  " + sealPayload(R"({"a":1})", key, iv) + "\n"},
      {"not UTF-8 inside", sealPayload("{\"a\":\"caf\xE9\"}", key, iv)},
      {"byte-order mark before the inner text", sealPayload(R"({"b":2})", key, iv, "\xEF\xBB\xBF")},
      {"inner text not UTF-8", sealPayload(R"({"b":2})", key, iv, "\xFF")},
      {"inner text beyond Latin-1", sealPayload(R"({"b":2})", key, iv, "\xD8\xA2")},
      {"byte-order mark in the JSON", sealPayload("\xEF\xBB\xBF{\"c\":3}", key, iv)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto viaText = decodePayload(QString::fromLatin1(c.text), c.key);
    const auto bytes =
        decodePayloadText(std::string_view(c.text.constData(), c.text.size()), c.key);
    std::optional<nlohmann::ordered_json> viaBytes;
    if (bytes) {
      EXPECT_GE(bytes->capacity() - bytes->size(), 64) << "room for the parser's padding";
      viaBytes = json::parseBounded(std::string_view(bytes->constData(), bytes->size()));
      // decodePayload itself refuses JSON that is not an object, while the byte path hands back
      // text before any parsing, so the same rule is applied here before comparing.
      if (viaBytes && !viaBytes->is_object()) viaBytes.reset();
    }
    ASSERT_EQ(viaBytes.has_value(), viaText.has_value());
    if (viaText) {
      // ordered_json keeps members in the order read, so a difference in order would show in the
      // dumps as well as one in values.
      EXPECT_EQ(viaBytes->dump(), viaText->dump());
    }
  }
}

}  // namespace
}  // namespace app
