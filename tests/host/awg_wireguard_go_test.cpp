// The UAPI client against a real wireguard-go pair (see run_wireguard_go_pair.sh, which keys
// both ends and sends a ping through the tunnel before this runs). Without that runner the
// tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "host/awg/awg_uapi.h"
#include "host/platform/sim/sim_windows.h"

namespace {

using host::platform::SimWindows;

const char* Socket(const char* variable) { return std::getenv(variable); }

TEST(AwgWireguardGo, StatusAndTrafficFromARealTunnel) {
  const char* ours = Socket("ORVANTA_WG_SOCKET");
  const char* peers = Socket("ORVANTA_WG_PEER_SOCKET");
  if (!ours || !peers) GTEST_SKIP() << "runs only under run_wireguard_go_pair.sh";

  SimWindows windows;
  windows.MapPipeToHostSocket(host::AwgUapiPipePath(), ours);
  const std::string status = host::QueryAwgStatusLine(windows);
  std::cout << "[ STATUS   ] " << status << "\n";
  EXPECT_EQ(status.rfind("peers=1 endpoint=set handshake=yes rx=", 0), 0u) << status;
  EXPECT_EQ(status.find(" rx=0 "), std::string::npos) << status;
  EXPECT_EQ(status.find(" tx=0"), std::string::npos) << status;

  std::int64_t rx = 0, tx = 0;
  ASSERT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_GT(rx, 0);
  EXPECT_GT(tx, 0);
  EXPECT_EQ(status.substr(status.find(" rx=")),
            " rx=" + std::to_string(rx) + " tx=" + std::to_string(tx));

  // The peer's counters, asked the same way, mirror ours.
  SimWindows peer_side;
  peer_side.MapPipeToHostSocket(host::AwgUapiPipePath(), peers);
  std::int64_t peer_rx = 0, peer_tx = 0;
  ASSERT_TRUE(host::QueryAwgTraffic(peer_side, &peer_rx, &peer_tx));
  EXPECT_EQ(peer_rx, tx);
  EXPECT_EQ(peer_tx, rx);
  EXPECT_EQ(host::QueryAwgStatusLine(peer_side).rfind("peers=1 endpoint=set handshake=yes", 0), 0u);
}

}  // namespace
