/*
 * Asks the running tunnel for its state over a named pipe and turns the key=value reply into a
 * status line or two byte totals. Both queries share one exchange: open the pipe, write the
 * request, then collect chunks until the caller's test finds the reply complete, a read brings
 * nothing more or the time is spent. The parsers work on plain text and need no pipe. Because the
 * reply is sensitive, its buffers are wiped when they are outgrown or dropped.
 */
#include "host/awg/awg_uapi.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "host/secure_wipe.h"
#include "host/text.h"
#include "host/tunnel_adapter_name.h"

namespace host {
namespace {

// The empty line ends the request, as it ends a reply.
constexpr std::string_view kRequest = "get=1\n\n";
constexpr std::size_t kChunkBytes = 4096;
constexpr std::uint32_t kWaitTimeout = 258;

// Appends without leaving an unwiped copy behind when the text has to grow.
void AppendWiping(std::string& text, const char* data, std::size_t count) {
  // Left to itself, std::string would free its old buffer with the content still in it. Growth is
  // therefore done by hand, at least doubling: a full 8192-byte text that takes 4096 more moves to
  // 16384.
  if (text.size() + count > text.capacity()) {
    std::string bigger;
    bigger.reserve(std::max(text.capacity() * 2, text.size() + count));
    bigger.append(text);
    SecureWipe(text);
    text.swap(bigger);
  }
  text.append(data, count);
}

enum class Exchange { kOk, kOpenFailed, kWriteFailed, kTimedOut };

struct Reply {
  Exchange outcome = Exchange::kOk;
  std::uint32_t error = 0;
  std::string text;
  // Wiping in the destructor covers each return of both queries, including those after a time-out
  // with part of a reply collected.
  ~Reply() { SecureWipe(text); }
};

// Runs one request and fills `reply`; `done` sees the whole text collected so far after each
// chunk. The outcome stays kOk when a read returns zero bytes or fails for a reason other than a
// time-out, so a pipe closed by the other end simply ends the reply.
template <class Done>
void ExchangeOnce(platform::Platform& platform, Reply& reply, Done done) {
  using Clock = std::uint64_t;
  auto* pipe = platform.PipeOpen(AwgUapiPipePath());
  if (!pipe) {
    reply.outcome = Exchange::kOpenFailed;
    reply.error = platform.LastError();
    return;
  }
  const Clock start = platform.TickCount();
  // One budget covers the write and all reads: after 1500 ms spent, the next call may take 500.
  // Comparing before subtracting keeps the unsigned result from wrapping once the budget is
  // overrun.
  auto remaining = [&]() -> std::uint32_t {
    const Clock spent = platform.TickCount() - start;
    return spent >= kUapiExchangeTimeoutMs
               ? 0
               : static_cast<std::uint32_t>(kUapiExchangeTimeoutMs - spent);
  };
  if (!platform.PipeWrite(pipe, kRequest, remaining())) {
    reply.outcome = Exchange::kWriteFailed;
    // The error is taken before PipeClose, which could change it.
    reply.error = platform.LastError();
    platform.PipeClose(pipe);
    return;
  }
  reply.text.reserve(kChunkBytes * 2);
  // The reply holds the private key: the chunk buffer is wiped too.
  std::string chunk(kChunkBytes, '\0');
  for (;;) {
    // Checked before each read, so a peer that keeps sending small chunks can't stretch the
    // exchange past its budget.
    const std::uint32_t left = remaining();
    if (left == 0) {
      reply.outcome = Exchange::kTimedOut;
      break;
    }
    const auto count = platform.PipeRead(pipe, chunk.data(), chunk.size(), left);
    if (!count) {
      if (platform.LastError() == kWaitTimeout) reply.outcome = Exchange::kTimedOut;
      break;
    }
    if (*count == 0) break;
    AppendWiping(reply.text, chunk.data(), *count);
    if (done(reply.text)) break;
  }
  SecureWipe(chunk);
  platform.PipeClose(pipe);
}

// Signed decimal as the status line reads it: a sign, then digits; none gives 0.
std::int64_t StatusNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests for overflow before multiplying. After 922337203685477580 a digit 7 still fits and
    // gives the highest value, while an 8 stops here with the result held at that highest value.
    // Negating it is then always possible.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      value = std::numeric_limits<std::int64_t>::max();
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Leading blanks, a sign, at least one digit, the rest ignored; nothing when out of range.
std::optional<std::int64_t> TrafficNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t first = i;
  // Accumulate as a negative number, which reaches the lowest value too.
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // After -922337203685477580 a digit 8 reaches exactly the lowest value, and a 9 is refused.
    // Unlike StatusNumber, this one gives nothing instead of a clamped number.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (i == first) return std::nullopt;
  if (!negative) {
    // The lowest value has no positive counterpart: 9223372036854775808 is refused, but the same
    // digits with a minus sign are accepted.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

void AddSaturating(std::int64_t& total, std::int64_t value) {
  // The builtin stores the wrapped sum on overflow, which is then replaced. Two numbers overflow
  // only when their signs agree, so the sign of `value` tells which end was passed.
  if (__builtin_add_overflow(total, value, &total))
    total = value > 0 ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
}

// Calls `line` with each key and value; `last_line` says whether text after the final line feed
// counts.
template <class Line>
void ForEachLine(std::string_view reply, bool last_line, Line line) {
  std::size_t start = 0;
  while (start < reply.size()) {
    const std::size_t end = reply.find('\n', start);
    // For "rx_bytes=5\ntx_bytes=7" both lines count when `last_line` is true, but only the first
    // when it is false.
    if (end == std::string_view::npos && !last_line) break;
    const std::string_view text =
        reply.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Splits at the first equals sign, so a value may contain more of them. Lines without one, the
    // empty line included, are skipped.
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos) line(text.substr(0, equals), text.substr(equals + 1));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::u16string AwgUapiPipePath() {
  return std::u16string(kAwgUapiPipePrefix) + Utf8ToUtf16(kTunnelAdapterAlias);
}

// Each "public_key" line counts as one peer. The lines public_key=k, endpoint=h and rx_bytes=5
// give "peers=1 endpoint=set handshake=NEVER rx=5 tx=0".
std::string ParseAwgStatusReply(std::string_view reply) {
  std::int64_t peers = 0, endpoints = 0, handshake = 0, received = 0, sent = 0;
  ForEachLine(reply, false, [&](std::string_view key, std::string_view value) {
    if (key == "public_key") {
      ++peers;
    } else if (key == "endpoint") {
      ++endpoints;
    } else if (key == "last_handshake_time_sec") {
      handshake = StatusNumber(value);
    } else if (key == "rx_bytes") {
      AddSaturating(received, StatusNumber(value));
    } else if (key == "tx_bytes") {
      AddSaturating(sent, StatusNumber(value));
    }
  });
  return "peers=" + std::to_string(peers) + " endpoint=" + (endpoints > 0 ? "set" : "MISSING") +
         " handshake=" + (handshake > 0 ? "yes" : "NEVER") + " rx=" + std::to_string(received) +
         " tx=" + std::to_string(sent);
}

// Both pointers must be valid; QueryAwgTraffic checks them before it gets here. Counters that are
// absent leave their sum at 0.
void ParseAwgTrafficReply(std::string_view reply, std::int64_t* received, std::int64_t* sent) {
  std::int64_t rx = 0, tx = 0;
  ForEachLine(reply, true, [&](std::string_view key, std::string_view value) {
    if (key != "rx_bytes" && key != "tx_bytes") return;
    const auto number = TrafficNumber(value);
    if (!number) return;
    AddSaturating(key == "rx_bytes" ? rx : tx, *number);
  });
  *received = rx;
  *sent = tx;
}

std::string QueryAwgStatusLine(platform::Platform& platform) {
  Reply reply;
  // An empty line anywhere completes the reply. The size limit is tested after a chunk is
  // appended, so the text can pass it by up to one chunk.
  ExchangeOnce(platform, reply, [](const std::string& text) {
    return (text.size() >= 2 && text.find("\n\n") != std::string::npos) ||
           text.size() > kUapiMaxReplyBytes;
  });
  switch (reply.outcome) {
    case Exchange::kOpenFailed:
      return "uapi pipe unavailable (error " + std::to_string(reply.error) + ")";
    case Exchange::kWriteFailed:
      return "uapi write failed";
    case Exchange::kTimedOut:
      return "uapi read timed out";
    case Exchange::kOk:
      break;
  }
  return ParseAwgStatusReply(reply.text);
}

bool QueryAwgTraffic(platform::Platform& platform, std::int64_t* received, std::int64_t* sent) {
  if (!received || !sent) return false;
  *received = 0;
  *sent = 0;
  Reply reply;
  // Here the empty line must be the very end of the text collected, which takes a look at two
  // characters instead of a search through it all.
  ExchangeOnce(platform, reply, [](const std::string& text) {
    return (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) ||
           text.size() > kUapiMaxReplyBytes;
  });
  // Part of a reply is not summed: after a time-out both totals keep the 0 set above.
  if (reply.outcome != Exchange::kOk) return false;
  ParseAwgTrafficReply(reply.text, received, sent);
  return true;
}

}  // namespace host
