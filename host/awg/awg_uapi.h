#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/platform/platform.h"

namespace host {

// The tunnel's WireGuard userspace-protocol pipe.
inline constexpr char16_t kAwgUapiPipePrefix[] =
    u"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\AmneziaWG\\";
std::u16string AwgUapiPipePath();

// Every exchange (open aside) ends within this; a query that runs out counts as failed.
inline constexpr std::uint32_t kUapiExchangeTimeoutMs = 2000;
// The most reply text either query collects.
inline constexpr std::size_t kUapiMaxReplyBytes = 1048576;

// "peers=N endpoint=set|MISSING handshake=yes|NEVER rx=N tx=N", from a "get=1" reply; the
// text after the last line feed is not read.
std::string ParseAwgStatusReply(std::string_view reply);
// Sums "rx_bytes" and "tx_bytes" over the reply's peers, the text after the last line feed
// included; values without digits or out of range are skipped.
void ParseAwgTrafficReply(std::string_view reply, std::int64_t* received, std::int64_t* sent);

// Asks the tunnel for its state: the status line, or "uapi pipe unavailable (error N)",
// "uapi write failed" or "uapi read timed out". The reply, which holds the private key, is
// wiped and never logged.
std::string QueryAwgStatusLine(platform::Platform& platform);
// The byte counters summed over the peers; false (both 0 when the pipe could not be opened or
// written) when no reply came in time.
bool QueryAwgTraffic(platform::Platform& platform, std::int64_t* received, std::int64_t* sent);

}  // namespace host
