// The AmneziaWG engine against a real wireguard-go pair (see run_wireguard_go_pair.sh, which
// keys the peer and puts a UDP echo behind it). The engine builds the configuration from an
// envelope; the test applies it to this side's device as the tunnel library does (keys, peer,
// endpoint and allowed addresses over UAPI; address, MTU and routes on the adapter), sends
// through the tunnel, and reads the handshake and the counters with the engine's own UAPI
// queries. Without that runner the tests skip.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/awg/awg_config.h"
#include "host/awg/awg_uapi.h"
#include "host/platform/sim/sim_windows.h"

namespace {

using host::platform::SimWindows;
using namespace std::chrono_literals;

const char* Env(const char* variable) { return std::getenv(variable); }

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> List(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');)
    if (!Trim(item).empty()) items.push_back(Trim(item));
  return items;
}

// What the tunnel library makes of a configuration: the UAPI "set" request for the device, and
// the adapter's address, MTU and routes.
struct Applied {
  std::string uapi = "set=1\nreplace_peers=true\n";
  std::string address, mtu;
  std::vector<std::string> routes;
};

Applied Apply(SimWindows& windows, const std::string& config) {
  Applied applied;
  std::string section;
  std::stringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() == '[') {
      section = line;
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (section == "[Interface]") {
      if (key == "PrivateKey")
        applied.uapi += "private_key=" + Hex(windows.DecodeBase64(value)) + "\n";
      if (key == "Address") applied.address = value;
      if (key == "MTU") applied.mtu = value;
    } else if (section == "[Peer]") {
      if (key == "PublicKey")
        applied.uapi += "public_key=" + Hex(windows.DecodeBase64(value)) + "\n";
      if (key == "PresharedKey")
        applied.uapi += "preshared_key=" + Hex(windows.DecodeBase64(value)) + "\n";
      if (key == "Endpoint") applied.uapi += "endpoint=" + value + "\n";
      if (key == "PersistentKeepalive")
        applied.uapi += "persistent_keepalive_interval=" + value + "\n";
      if (key == "AllowedIPs") {
        for (const auto& range : List(value)) {
          applied.uapi += "allowed_ip=" + range + "\n";
          applied.routes.push_back(range);
        }
      }
    }
  }
  applied.uapi += "\n";
  return applied;
}

// One UAPI exchange through the simulated pipe (mapped to the device's socket).
std::string Exchange(SimWindows& windows, const std::string& request) {
  auto* pipe = windows.PipeOpen(host::AwgUapiPipePath());
  if (!pipe) return "no pipe";
  std::string reply;
  if (windows.PipeWrite(pipe, request, 2000)) {
    char chunk[4096];
    while (reply.find("\n\n") == std::string::npos) {
      const auto count = windows.PipeRead(pipe, chunk, sizeof chunk, 2000);
      if (!count || *count == 0) break;
      reply.append(chunk, *count);
    }
  }
  windows.PipeClose(pipe);
  return reply;
}

bool Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == 0;
}

// A UDP socket that sends to the peer's echo and counts what comes back.
class EchoClient {
 public:
  EchoClient() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    peer_.sin_family = AF_INET;
    peer_.sin_port = htons(7);
    inet_pton(AF_INET, "10.213.9.2", &peer_.sin_addr);
  }
  ~EchoClient() {
    if (fd_ >= 0) close(fd_);
  }
  EchoClient(const EchoClient&) = delete;
  EchoClient& operator=(const EchoClient&) = delete;

  // Sends `size` bytes until the doubled echo comes back (each try waits 500 ms); false when
  // none came within `timeout`.
  bool RoundTrip(std::size_t size, std::chrono::milliseconds timeout) {
    const std::string payload(size, 'o');
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
             sizeof peer_);
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 500) == 1) {
        std::string reply(2 * size + 1, '\0');
        const ssize_t got = recv(fd_, reply.data(), reply.size(), 0);
        if (got == static_cast<ssize_t>(2 * size)) return true;
      }
    }
    return false;
  }

 private:
  int fd_;
  sockaddr_in peer_{};
};

TEST(AwgWireguardGo, TheBuiltConfigurationHandshakesAndTheQueriesSeeItsTraffic) {
  const char* ours = Env("ORVANTA_WG_SOCKET");
  const char* peers = Env("ORVANTA_WG_PEER_SOCKET");
  const char* client_key = Env("ORVANTA_WG_CLIENT_KEY");
  const char* peer_key = Env("ORVANTA_WG_PEER_PUBLIC_KEY");
  if (!ours || !peers || !client_key || !peer_key)
    GTEST_SKIP() << "runs only under run_wireguard_go_pair.sh";

  // An envelope as the application sends it for an AmneziaWG server behind the veth pair.
  const std::string envelope = std::string(R"({"protocol":"AWG","hostName":"192.168.213.2",)") +
                               R"("awg_config_data":{"client_priv_key":")" + client_key +
                               R"(","server_pub_key":")" + peer_key +
                               R"(","client_ip":"10.213.9.1/32","port":"51821",)" +
                               R"("allowed_ips":["10.213.9.2/32"],"mtu":1380}})";
  std::string config, reason;
  ASSERT_TRUE(host::BuildAwgConfig(envelope, &config, &reason)) << reason;

  SimWindows windows;
  windows.MapPipeToHostSocket(host::AwgUapiPipePath(), ours);
  const Applied applied = Apply(windows, config);
  const std::string set_reply = Exchange(windows, applied.uapi);
  ASSERT_NE(set_reply.find("errno=0"), std::string::npos) << set_reply;
  ASSERT_FALSE(applied.address.empty());
  ASSERT_TRUE(Shell("ip addr add " + applied.address + " dev Orvanta"));
  ASSERT_TRUE(Shell("ip link set Orvanta mtu " + applied.mtu));
  for (const auto& route : applied.routes)
    ASSERT_TRUE(Shell("ip route add " + route + " dev Orvanta"));

  // Keyed, with its peer and endpoint, but nothing sent yet: no handshake.
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "peers=1 endpoint=set handshake=NEVER rx=0 tx=0");

  EchoClient echo;
  ASSERT_TRUE(echo.RoundTrip(200, 10s)) << "nothing came back through the tunnel";
  const std::string status = host::QueryAwgStatusLine(windows);
  std::cout << "[ STATUS   ] " << status << "\n";
  EXPECT_EQ(status.rfind("peers=1 endpoint=set handshake=yes rx=", 0), 0u) << status;
  std::int64_t rx = 0, tx = 0;
  ASSERT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_GT(rx, 0);
  EXPECT_GT(tx, 0);
  EXPECT_EQ(status.substr(status.find(" rx=")),
            " rx=" + std::to_string(rx) + " tx=" + std::to_string(tx));

  // Twenty more datagrams of 1000 bytes: each comes back doubled, so what this side receives
  // grows by about twice what it sends.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(echo.RoundTrip(1000, 5s));
  }
  std::int64_t rx_after = 0, tx_after = 0;
  ASSERT_TRUE(host::QueryAwgTraffic(windows, &rx_after, &tx_after));
  EXPECT_GE(tx_after - tx, 20 * 1000);
  EXPECT_GE(rx_after - rx, 20 * 2000);
  EXPECT_GT(rx_after - rx, tx_after - tx + 15000);

  // The peer's counters, asked the same way, mirror ours.
  SimWindows peer_side;
  peer_side.MapPipeToHostSocket(host::AwgUapiPipePath(), peers);
  std::int64_t peer_rx = 0, peer_tx = 0;
  ASSERT_TRUE(host::QueryAwgTraffic(peer_side, &peer_rx, &peer_tx));
  EXPECT_EQ(peer_rx, tx_after);
  EXPECT_EQ(peer_tx, rx_after);
  EXPECT_EQ(host::QueryAwgStatusLine(peer_side).rfind("peers=1 endpoint=set handshake=yes", 0), 0u);
}

}  // namespace
