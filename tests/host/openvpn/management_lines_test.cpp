#include "host/openvpn/management_lines.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using host::ClassifyManagementLine;
using host::ManagementLine;
using host::ManagementLineReader;
using host::ParseManagementNumber;

std::vector<std::string> Feed(ManagementLineReader& reader, const std::vector<std::string>& parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts)
    reader.Append(part, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ManagementLineReaderTest, SplitsLinesAcrossReceives) {
  struct Case {
    std::vector<std::string> parts;
    std::vector<std::string> lines;
    std::string pending;
  };
  const std::vector<Case> cases = {
      {{">BYTE", "COUNT:5,6\r", "\n"}, {">BYTECOUNT:5,6"}, ""},
      {{"a\nb\r\nc"}, {"a", "b"}, "c"},
      {{"\n\n"}, {"", ""}, ""},
      {{"one\r\r\n"}, {"one\r"}, ""},  // only one carriage return is dropped
      {{"x", "", "y\n"}, {"xy"}, ""},
  };
  for (const auto& c : cases) {
    ManagementLineReader reader;
    EXPECT_EQ(Feed(reader, c.parts), c.lines);
    EXPECT_EQ(reader.pending(), c.pending);
  }
}

TEST(ManagementLineReaderTest, ALineBeyondTheBoundIsDroppedUpToItsEnd) {
  ManagementLineReader reader;
  const std::string huge(ManagementLineReader::kMaxLineBytes + 1, 'x');
  const auto lines =
      Feed(reader, {huge.substr(0, 3000), huge.substr(3000), "still the same line\nnext\n"});
  EXPECT_EQ(lines, (std::vector<std::string>{"next"}));
  EXPECT_LE(reader.pending().size(), ManagementLineReader::kMaxLineBytes);
  // A line of exactly the bound is kept.
  const std::string full(ManagementLineReader::kMaxLineBytes, 'y');
  EXPECT_EQ(Feed(reader, {full + "\n"}), (std::vector<std::string>{full}));
}

TEST(ManagementNumberTest, ReadsLikeTheSignedConversion) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"1000", 1000},
      {"  42abc", 42},
      {"-7", -7},
      {"+8", 8},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
      {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseManagementNumber(text), value) << text;
  }
}

TEST(ManagementLineTest, ClassifiesByteCountsAndStates) {
  struct Case {
    std::string line;
    ManagementLine::Kind kind;
    std::int64_t received;
    std::int64_t sent;
    std::string state;
  };
  using K = ManagementLine::Kind;
  const std::vector<Case> cases = {
      {">BYTECOUNT:1000,2000", K::kByteCount, 1000, 2000, ""},
      {">BYTECOUNT:7", K::kOther, 0, 0, ""},
      {">BYTECOUNT:", K::kOther, 0, 0, ""},
      {">BYTECOUNT:,", K::kByteCount, 0, 0, ""},
      {">BYTECOUNT:1,2,3", K::kByteCount, 1, 2, ""},
      {">BYTECOUNT_CLI:1,2,3", K::kOther, 0, 0, ""},
      {">STATE:1700000000,CONNECTED,SUCCESS,10.8.0.2", K::kState, 0, 0, "CONNECTED"},
      {">STATE:1,EXITING", K::kState, 0, 0, "EXITING"},
      {">STATE:,", K::kState, 0, 0, ""},
      {">STATE:CONNECTED", K::kOther, 0, 0, ""},
      {">STATE", K::kOther, 0, 0, ""},
      {"SUCCESS: real-time state notification set to ON", K::kOther, 0, 0, ""},
      {" >STATE:1,CONNECTED", K::kOther, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ManagementLine line = ClassifyManagementLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.received, c.received);
    EXPECT_EQ(line.sent, c.sent);
    EXPECT_EQ(std::string(line.state), c.state);
  }
}

}  // namespace
