/*
 * Pins the codec's wire format byte by byte, then checks how decoding fails. StandardMessageCodec
 * writes a value as a type byte followed by its contents, and StandardMethodCodec builds calls and
 * reply envelopes from the same value bytes. The expected bytes are written by hand, so encoder
 * and decoder cannot drift together unnoticed. Bad bytes have to give an empty optional, not an
 * exception. The memory tests build their input first and set up an AllocationMeter just before
 * decoding, either to read what was requested or to cap it.
 */
#include "messaging/standard_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/messaging/allocation_meter.h"

namespace {

using messaging::ByteList;
using messaging::EncodableList;
using messaging::EncodableMap;
using messaging::EncodableValue;
using messaging::MethodError;
using messaging::MethodReply;
using messaging::NotImplementedReply;
using messaging::StandardMessageCodec;
using messaging::StandardMethodCodec;
using Bytes = std::vector<uint8_t>;
using messaging_test::AllocationMeter;

struct GoldenCase {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

TEST(StandardMessageCodec, EncodesAndDecodesGoldenBytes) {
  // Numbers are little-endian: int32 -2 is 3, then fe ff ff ff. A lone double has its type at
  // offset 0 and seven zeros up to offset 8; in a one-item list the type sits at offset 2, so five
  // zeros are enough. Text sizes count UTF-8 bytes, which is why the two-letter text has size 3.
  const std::vector<GoldenCase> cases = {
      {"null", EncodableValue(), {0}},
      {"true", true, {1}},
      {"false", false, {2}},
      {"int32", int32_t{-2}, {3, 0xfe, 0xff, 0xff, 0xff}},
      {"int64", int64_t{0x0102030405060708}, {4, 8, 7, 6, 5, 4, 3, 2, 1}},
      // a double is aligned to 8 bytes from the start of the message
      {"double", 1.0, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {"text", "h\xc3\xa9", {7, 3, 'h', 0xc3, 0xa9}},
      {"empty text", "", {7, 0}},
      {"bytes", ByteList{1, 2}, {8, 2, 1, 2}},
      {"list", EncodableList{int32_t{1}, "a"}, {12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'}},
      {"map keeps order",
       EncodableMap{{"b", true}, {"a", EncodableValue()}},
       {13, 2, 7, 1, 'b', 1, 7, 1, 'a', 0}},
      {"double inside a list",
       EncodableList{2.5},
       {12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandardMessageCodec::Encode(c.value), c.bytes);
    auto decoded = StandardMessageCodec::Decode(c.bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.value);
  }
}

TEST(StandardMessageCodec, UsesWideSizesForLongTexts) {
  struct SizeCase {
    size_t length;
    Bytes prefix;
  };
  // The first size byte holds lengths up to 253 itself; 254 announces a 16-bit size and 255 a
  // 32-bit one. So length 254 becomes 254, 254, 0 and 0x10000 becomes 255, 0, 0, 1, 0. The lengths
  // sit on both sides of each switch.
  for (const auto& c : std::vector<SizeCase>{{253, {7, 253}},
                                             {254, {7, 254, 254, 0}},
                                             {0xffff, {7, 254, 0xff, 0xff}},
                                             {0x10000, {7, 255, 0, 0, 1, 0}}}) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    auto bytes = StandardMessageCodec::Encode(text);
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(StandardMessageCodec::Decode(bytes), EncodableValue(text));
  }
}

TEST(StandardMessageCodec, RefusesMalformedBytes) {
  Bytes deep;
  // Each pair is a list of one item, so with the closing null the message is well formed and only
  // its depth can be the reason for refusal.
  for (int i = 0; i < 1000; ++i) deep.insert(deep.end(), {12, 1});
  deep.push_back(0);
  // Counts are claims to hold against the bytes left: the list claims 200 items with one byte
  // behind it, the map 0xffffffff entries with none. Two nulls fail too, because a message is
  // exactly one value.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"unknown type", {99}},
      {"short int32", {3, 1, 2}},
      {"short int64", {4, 1, 2, 3, 4}},
      {"text longer than the message", {7, 5, 'a'}},
      {"truncated wide size", {7, 254, 1}},
      {"list count beyond the message", {12, 200, 0}},
      {"huge map count", {13, 255, 0xff, 0xff, 0xff, 0xff}},
      {"trailing bytes", {0, 0}},
      {"unaligned double cut short", {6, 0, 0}},
      {"nesting too deep", deep},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(StandardMessageCodec::Decode(bytes.data(), bytes.size()).has_value());
  }
}

// A 1 MiB message of lists nested as deep as allowed, each claiming as many items as the rest of
// the message has bytes, the innermost holding one text that takes those bytes.
Bytes NestedHugeCounts(size_t total) {
  constexpr int kLevels = 128;
  constexpr size_t kHeader = 6;  // type, 255, 32-bit count
  Bytes bytes;
  auto put32 = [&](size_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (int level = 0; level < kLevels; ++level) {
    bytes.push_back(12);
    bytes.push_back(255);
    // The 4 takes off the count field about to be written. At the first level 2 bytes are in
    // place, so a total of 1048576 gives 1048570, exactly the bytes that follow.
    put32(total - bytes.size() - 4);
  }
  // 128 list headers of 6 bytes take 768 and the text's own header 6 more, leaving 1047802 bytes
  // of text.
  const size_t text = total - bytes.size() - kHeader;
  bytes.push_back(7);
  bytes.push_back(255);
  put32(text);
  bytes.resize(total, 'x');
  return bytes;
}

TEST(StandardMessageCodec, ClaimedCountsReserveNoMoreThanTheMessageCanFill) {
  const Bytes bytes = NestedHugeCounts(1 << 20);
  // Each byte left can become at most one value; the text needs its own bytes besides.
  AllocationMeter meter(bytes.size() * (sizeof(EncodableValue) + 1));
  // Each list holds one item but claims many, so the bytes run out after the text. The next check
  // makes sure that this, and not the meter, ended the decoding.
  EXPECT_FALSE(StandardMessageCodec::Decode(bytes).has_value());
  EXPECT_FALSE(meter.refused()) << "reserved far beyond what the message holds";
}

TEST(StandardMessageCodec, ReservesWhatAWellFormedListNeeds) {
  const EncodableValue list(EncodableList(1000, EncodableValue(int32_t{7})));
  const Bytes bytes = StandardMessageCodec::Encode(list);
  std::optional<EncodableValue> decoded;
  size_t requested = 0;
  {
    AllocationMeter meter;
    decoded = StandardMessageCodec::Decode(bytes);
    requested = meter.requested();
  }
  EXPECT_EQ(decoded, list);
  // Exact equality also rules out growing the list in steps, which would request more in total.
  // The int32 items need no storage of their own.
  EXPECT_EQ(requested, 1000 * sizeof(EncodableValue)) << "one reservation of the claimed count";
}

// Running out of memory part way makes the bytes undecodable; it never escapes as an exception.
TEST(StandardCodec, RunningOutOfMemoryIsADecodingError) {
  // Too long to be kept inside the string object itself, so decoding it has to allocate.
  const std::string text(300, 't');
  const Bytes value = StandardMessageCodec::Encode(EncodableList{text, EncodableMap{{"k", text}}});
  const Bytes call =
      StandardMethodCodec::EncodeMethodCall({"configureHotspot", EncodableList{text}});
  const Bytes success = StandardMethodCodec::EncodeSuccessEnvelope(EncodableList{text});
  const Bytes error = StandardMethodCodec::EncodeErrorEnvelope("bad_args", text);
  struct Case {
    const char* name;
    std::function<bool()> decodes;
  };
  const std::vector<Case> cases = {
      {"value", [&] { return StandardMessageCodec::Decode(value).has_value(); }},
      {"method call",
       [&] { return StandardMethodCodec::DecodeMethodCall(call.data(), call.size()).has_value(); }},
      {"success envelope",
       [&] {
         return StandardMethodCodec::DecodeEnvelope(success.data(), success.size()).has_value();
       }},
      {"error envelope",
       [&] { return StandardMethodCodec::DecodeEnvelope(error.data(), error.size()).has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t needed = 0;
    {
      AllocationMeter meter;
      ASSERT_TRUE(c.decodes());
      needed = meter.requested();
    }
    // Fails at the first allocation, part way, and one byte short of enough. The last budget
    // relies on needed being above 0, or the subtraction would wrap around.
    for (size_t budget : {size_t{0}, needed / 2, needed - 1}) {
      SCOPED_TRACE(budget);
      AllocationMeter meter(budget);
      // Starts as true so that a throw, which skips the assignment, fails the last check as well.
      bool decoded = true;
      EXPECT_NO_THROW(decoded = c.decodes());
      EXPECT_TRUE(meter.refused());
      EXPECT_FALSE(decoded);
    }
  }
}

TEST(StandardMethodCodec, RoundTripsMethodCalls) {
  messaging::MethodCall call{"getRealPing", EncodableList{"v2", "{}", "https://x"}};
  auto bytes = StandardMethodCodec::EncodeMethodCall(call);
  auto decoded = StandardMethodCodec::DecodeMethodCall(bytes.data(), bytes.size());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->method, "getRealPing");
  EXPECT_EQ(decoded->arguments, call.arguments);

  auto no_args = StandardMethodCodec::EncodeMethodCall({"stopVpnTunnel", {}});
  // Missing arguments are still written, as a null: 7, the name's length 13, the name, then 0.
  EXPECT_EQ(no_args,
            (Bytes{7, 13, 's', 't', 'o', 'p', 'V', 'p', 'n', 'T', 'u', 'n', 'n', 'e', 'l', 0}));

  // An int32 and a null are two whole values, so the call is refused only because its name is not
  // text.
  const Bytes not_a_name{3, 1, 0, 0, 0, 0};
  EXPECT_FALSE(StandardMethodCodec::DecodeMethodCall(not_a_name.data(), not_a_name.size()));
  const Bytes name_only{7, 1, 'a'};
  EXPECT_FALSE(StandardMethodCodec::DecodeMethodCall(name_only.data(), name_only.size()));
}

TEST(StandardMethodCodec, EncodesAndDecodesEnvelopes) {
  auto success = StandardMethodCodec::EncodeSuccessEnvelope(int32_t{41});
  EXPECT_EQ(success, (Bytes{0, 3, 41, 0, 0, 0}));
  auto reply = StandardMethodCodec::DecodeEnvelope(success.data(), success.size());
  ASSERT_TRUE(reply && std::holds_alternative<EncodableValue>(*reply));
  EXPECT_EQ(std::get<EncodableValue>(*reply), EncodableValue(int32_t{41}));

  auto error = StandardMethodCodec::EncodeErrorEnvelope("bad_args", "m");
  // After the leading 1 come three values: code, message and details, here null.
  EXPECT_EQ(error, (Bytes{1, 7, 8, 'b', 'a', 'd', '_', 'a', 'r', 'g', 's', 7, 1, 'm', 0}));
  reply = StandardMethodCodec::DecodeEnvelope(error.data(), error.size());
  ASSERT_TRUE(reply && std::holds_alternative<MethodError>(*reply));
  EXPECT_EQ(std::get<MethodError>(*reply).code, "bad_args");
  EXPECT_EQ(std::get<MethodError>(*reply).message, "m");

  // An empty reply is a valid answer meaning that the method is not implemented, not a decoding
  // error.
  reply = StandardMethodCodec::DecodeEnvelope(nullptr, 0);
  ASSERT_TRUE(reply && std::holds_alternative<NotImplementedReply>(*reply));

  // In turn: an unknown envelope kind, a success without its value, an error whose code is an
  // int32, and a byte left over after the value.
  for (const Bytes& bad : {Bytes{2, 0}, Bytes{0}, Bytes{1, 3, 0, 0, 0, 0, 0, 0}, Bytes{0, 0, 0}}) {
    EXPECT_FALSE(StandardMethodCodec::DecodeEnvelope(bad.data(), bad.size()));
  }
}

}  // namespace
