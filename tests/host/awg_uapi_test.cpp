/*
 * Checks how the tunnel's status and traffic counters are read from its text replies, first on
 * literal replies and then through a simulated pipe. Both queries send the same request, collect
 * the reply up to an empty line and hand the text to a parser, one making a status line and the
 * other two sums. The parsers differ on a last line without a line feed: the status parser ignores
 * it, the traffic parser counts it. Time is simulated, so the deadline checks are exact.
 */
#include "host/awg/awg_uapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform/sim/sim_windows.h"

namespace {

using host::platform::SimWindows;

// Each public_key line counts as a peer and byte counts are summed over all peers, while the
// handshake is that of the last line read. With two peers, rx is 1 + 2 = 3, and the second's 0
// turns the first's handshake back to NEVER. A sum that would overflow stays at the highest value.
TEST(AwgUapi, StatusLineFromReplies) {
  struct Case {
    const char* name;
    std::string reply;
    const char* expected;
  } cases[] = {
      {"empty", "", "peers=0 endpoint=MISSING handshake=NEVER rx=0 tx=0"},
      {"one peer with handshake",
       "private_key=aa\npublic_key=bb\nendpoint=1.2.3.4:5\nlast_handshake_time_sec=17\n"
       "rx_bytes=100\ntx_bytes=50\n\n",
       "peers=1 endpoint=set handshake=yes rx=100 tx=50"},
      {"no handshake line", "public_key=bb\nendpoint=x\n\n",
       "peers=1 endpoint=set handshake=NEVER rx=0 tx=0"},
      {"handshake zero", "public_key=bb\nlast_handshake_time_sec=0\n\n",
       "peers=1 endpoint=MISSING handshake=NEVER rx=0 tx=0"},
      {"two peers, the second's handshake wins",
       "public_key=a\nlast_handshake_time_sec=5\nrx_bytes=1\npublic_key=b\n"
       "last_handshake_time_sec=0\nrx_bytes=2\ntx_bytes=3\n\n",
       "peers=2 endpoint=MISSING handshake=NEVER rx=3 tx=3"},
      {"no digits count as 0", "rx_bytes=abc\ntx_bytes=12abc\n\n",
       "peers=0 endpoint=MISSING handshake=NEVER rx=0 tx=12"},
      {"the text after the last line feed is not read", "public_key=a\nrx_bytes=5",
       "peers=1 endpoint=MISSING handshake=NEVER rx=0 tx=0"},
      {"lines without = and other keys skipped", "garbage\nPUBLIC_KEY=x\nerrno=0\n\n",
       "peers=0 endpoint=MISSING handshake=NEVER rx=0 tx=0"},
      {"value with =", "endpoint=a=b\n\n", "peers=0 endpoint=set handshake=NEVER rx=0 tx=0"},
      {"negative", "rx_bytes=-5\n\n", "peers=0 endpoint=MISSING handshake=NEVER rx=-5 tx=0"},
      {"sums saturate", "rx_bytes=9223372036854775807\nrx_bytes=9\n\n",
       "peers=0 endpoint=MISSING handshake=NEVER rx=9223372036854775807 tx=0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::ParseAwgStatusReply(c.reply), c.expected) << c.name;
  }
}

// Numbers are read up to the first character that doesn't fit, after leading blanks and a sign.
// 9223372036854775808 is one above the highest value and is skipped, not cut down to it, so only
// the 4 counts; the lowest value still fits.
TEST(AwgUapi, TrafficSumsFromReplies) {
  struct Case {
    const char* name;
    std::string reply;
    std::int64_t rx, tx;
  } cases[] = {
      {"two peers summed", "rx_bytes=10\ntx_bytes=1\nrx_bytes=20\ntx_bytes=2\n\n", 30, 3},
      {"12abc adds 12, abc nothing", "rx_bytes=12abc\nrx_bytes=abc\n\n", 12, 0},
      {"leading blanks and sign", "rx_bytes=  +7\ntx_bytes=\t-3\n\n", 7, -3},
      {"out of range skipped", "rx_bytes=9223372036854775808\nrx_bytes=4\n\n", 4, 0},
      {"lowest value kept", "tx_bytes=-9223372036854775808\n\n", 0, INT64_MIN},
      {"sign alone skipped", "rx_bytes=-\n\n", 0, 0},
      {"last line without line feed read", "rx_bytes=1\ntx_bytes=9", 1, 9},
      {"keys compare exactly", "RX_BYTES=5\nrx_bytes =6\n\n", 0, 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the parser sets both results, even when no line counts and the sum
    // is 0.
    std::int64_t rx = -1, tx = -1;
    host::ParseAwgTrafficReply(c.reply, &rx, &tx);
    EXPECT_EQ(rx, c.rx) << c.name;
    EXPECT_EQ(tx, c.tx) << c.name;
  }
}

class AwgUapiPipe : public ::testing::Test {
 protected:
  // Gives the same reply to every request and records what was asked. The handler keeps its own
  // copy of the reply, since it runs after this call has returned.
  void Serve(std::string reply) {
    windows.ServePipe(host::AwgUapiPipePath(), [this, reply](const std::string& request) {
      requests.push_back(request);
      return std::optional<std::string>(reply);
    });
  }
  SimWindows windows;
  std::vector<std::string> requests;
};

TEST_F(AwgUapiPipe, StatusAndTrafficOverThePipe) {
  EXPECT_EQ(host::AwgUapiPipePath(),
            u"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\AmneziaWG\\Orvanta");
  Serve("public_key=a\nendpoint=e\nlast_handshake_time_sec=3\nrx_bytes=7\ntx_bytes=8\n\n");
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "peers=1 endpoint=set handshake=yes rx=7 tx=8");
  std::int64_t rx = 0, tx = 0;
  EXPECT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_EQ(rx, 7);
  EXPECT_EQ(tx, 8);
  // One request for each query: neither reuses the other's reply.
  EXPECT_EQ(requests, (std::vector<std::string>{"get=1\n\n", "get=1\n\n"}));
  EXPECT_EQ(windows.ElapsedMs(), 0u) << "a complete reply waits for nothing";
}

TEST_F(AwgUapiPipe, RepliesLongerThanOneChunk) {
  std::string reply;
  // Each block is 35 bytes, so the reply comes to 35001 with its final line feed. A piece of 4096
  // bytes ends one byte into the 118th block, so the totals are right only if pieces are joined
  // before lines are read.
  for (int i = 0; i < 1000; ++i) reply += "public_key=k\nrx_bytes=1\ntx_bytes=2\n";
  reply += "\n";
  ASSERT_GT(reply.size(), 4096u * 4);
  Serve(reply);
  EXPECT_EQ(host::QueryAwgStatusLine(windows),
            "peers=1000 endpoint=MISSING handshake=NEVER rx=1000 tx=2000");
  std::int64_t rx = 0, tx = 0;
  EXPECT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_EQ(rx, 1000);
  EXPECT_EQ(tx, 2000);
}

TEST_F(AwgUapiPipe, FailuresAndDeadlines) {
  // No pipe: the open's error is named; traffic fails with zeros.
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi pipe unavailable (error 2)");
  // Values other than 0, to show that a failed query overwrites them.
  std::int64_t rx = 5, tx = 5;
  EXPECT_FALSE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(tx, 0);

  // A write that never completes ends at the deadline.
  Serve("rx_bytes=1\n\n");
  windows.StallPipeWrites(host::AwgUapiPipePath(), true);
  // The clock runs on through the whole test, so each deadline is measured from a fresh start.
  std::uint64_t before = windows.ElapsedMs();
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi write failed");
  EXPECT_EQ(windows.ElapsedMs() - before, host::kUapiExchangeTimeoutMs);
  EXPECT_FALSE(host::QueryAwgTraffic(windows, &rx, &tx));
  // Otherwise the next queries would fail at the write and never reach the read.
  windows.StallPipeWrites(host::AwgUapiPipePath(), false);

  // A tunnel that never answers: the read ends at the deadline and the query fails.
  windows.ServePipe(host::AwgUapiPipePath(),
                    [](const std::string&) { return std::optional<std::string>(); });
  before = windows.ElapsedMs();
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi read timed out");
  EXPECT_EQ(windows.ElapsedMs() - before, host::kUapiExchangeTimeoutMs);
  EXPECT_FALSE(host::QueryAwgTraffic(windows, &rx, &tx));

  // A reply cut short of its empty line: what came is not a reply, the query times out.
  Serve("rx_bytes=10\n");
  // The one line that came could be parsed, but without the empty line the traffic query fails too
  // and doesn't report the 10.
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi read timed out");
  EXPECT_FALSE(host::QueryAwgTraffic(windows, &rx, &tx));
}

TEST_F(AwgUapiPipe, TrafficStopsBeyondOneMebibyte) {
  // A reply that never ends with an empty line stops collecting past 1 MiB.
  std::string reply = "rx_bytes=3\n";
  // With the 11 bytes of the first line, the reply is 11 bytes over the limit.
  reply += std::string(host::kUapiMaxReplyBytes, 'x');
  Serve(reply);
  std::int64_t rx = 0, tx = 0;
  // Unlike a short reply without its empty line, an overlong one succeeds with what was collected.
  // The run of x has no = and adds nothing, so rx stays 3.
  EXPECT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_EQ(rx, 3);
  // The size ended the read, not the deadline.
  EXPECT_EQ(windows.ElapsedMs(), 0u);
}

}  // namespace
