// The Xray protocol against Debian's real v2ray. The application completes a VLESS or VMess
// server's configuration and builds the connect envelope; the Windows program's Xray engine
// reads it and completes it for its core (engine functions, as its Connect calls them). The
// production core is libxray.dll, which has no Linux build, so v2ray runs that configuration as
// the client core in this test's network namespace; the server core and a TCP echo on the
// server's own loopback run in another (see run_v2ray_netns.sh). Bytes sent through the SOCKS
// inbound come back from the echo.
//
// What v2ray 4.34 does not know is taken out first, and only that: the TUN inbound (Xray's own,
// on Wintun) and "fakedns" among the sniffing overrides.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <qcoro/qcorotask.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "host/xray/bounded_json.h"
#include "host/xray/core_document.h"
#include "host/xray/json_text_member.h"
#include "host/xray/xray_config.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/support/file_contents.h"

extern char** environ;

namespace app {
namespace {

using namespace std::chrono_literals;
using host::XrayJson;

constexpr std::uint16_t kEchoPort = 7007;

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A TCP connection to this namespace's loopback or another IPv4 address, closed when it goes.
class Connection {
 public:
  explicit Connection(std::uint16_t port, const char* host = "127.0.0.1")
      : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host, &address.sin_addr);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool ok() const { return fd_ >= 0; }

  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Exactly `count` bytes, or what came before the peer closed or the time ran out.
  std::string Receive(std::size_t count, std::chrono::milliseconds timeout) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[16384];
      const ssize_t got = recv(fd_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int fd_;
};

// The client core, ended (repeatedly asked, then killed) when it goes.
class CoreProcess {
 public:
  CoreProcess(const std::string& config, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* argv[] = {"v2ray", "-config", config.c_str(), nullptr};
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CoreProcess() {
    if (pid_ <= 0) return;
    for (int attempt = 0; attempt < 10 && !ended_; ++attempt) {
      kill(pid_, SIGTERM);
      WaitUntil([&] { return Ended(); }, 500ms);
    }
    if (!ended_) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  CoreProcess(const CoreProcess&) = delete;
  CoreProcess& operator=(const CoreProcess&) = delete;
  bool started() const { return pid_ > 0; }
  bool Ended() {
    int status;
    if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A service the user bound to this namespace's loopback: it greets whoever connects and counts
// them, from a thread of its own, until it goes.
class LoopbackService {
 public:
  static constexpr char kGreeting[] = "private service\n";
  explicit LoopbackService(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 16) == 0;
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;
  bool listening() const { return listening_; }
  int visits() const { return visits_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++visits_;
      send(client, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL);
      close(client);
    }
  }

  int fd_;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> visits_{0};
  std::thread thread_;
};

// SOCKS5 without authentication to an IPv4 destination; true when the proxy says it connected.
bool SocksConnect(Connection& proxy, std::uint16_t port) {
  if (!proxy.Send(std::string("\x05\x01\x00", 3))) return false;
  if (proxy.Receive(2, 5s) != std::string("\x05\x00", 2)) return false;
  std::string request("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
  request.push_back(static_cast<char>(port >> 8));
  request.push_back(static_cast<char>(port & 0xff));
  if (!proxy.Send(request)) return false;
  const std::string reply = proxy.Receive(10, 10s);
  return reply.size() == 10 && reply[0] == 0x05 && reply[1] == 0x00;
}

// The configuration for v2ray 4.34: the engine's, without what only Xray knows.
XrayJson ForV2ray(XrayJson config) {
  auto& inbounds = config["inbounds"];
  for (auto it = inbounds.begin(); it != inbounds.end();) {
    it = host::JsonTextMember(*it, "protocol") == "tun" ? inbounds.erase(it) : it + 1;
  }
  for (auto& inbound : inbounds) {
    auto sniffing = inbound.find("sniffing");
    if (sniffing == inbound.end() || !sniffing->contains("destOverride")) continue;
    auto& overrides = (*sniffing)["destOverride"];
    for (auto it = overrides.begin(); it != overrides.end();)
      it = *it == "fakedns" ? overrides.erase(it) : it + 1;
  }
  return config;
}

class RealV2ray : public test::LogicFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    const char* uuid_env = std::getenv("ORVANTA_V2RAY_UUID");
    const char* server_env = std::getenv("ORVANTA_V2RAY_SERVER");
    const char* client_env = std::getenv("ORVANTA_V2RAY_CLIENT");
    const char* folder_env = std::getenv("ORVANTA_V2RAY_FOLDER");
    if (!uuid_env || !server_env || !client_env || !folder_env)
      GTEST_SKIP() << "needs root, network namespaces and v2ray: run through "
                      "tests/app/logic/tunnel_bridge/run_v2ray_netns.sh";
    uuid = uuid_env;
    server = server_env;
    client = client_env;
    folder = folder_env;
  }

  // The server as the dashboard gives it: its outbounds, the first one the proxy.
  std::string Outbounds(const std::string& protocol) const {
    XrayJson user{{"id", uuid}};
    int port = 10443;
    if (protocol == "vless") {
      user["encryption"] = "none";
    } else {
      user["alterId"] = 0;
      user["security"] = "auto";
      port = 10444;
    }
    XrayJson outbound{
        {"protocol", protocol},
        {"tag", "proxy"},
        {"settings",
         {{"vnext",
           XrayJson::array(
               {{{"address", server}, {"port", port}, {"users", XrayJson::array({user})}}})}}}};
    return XrayJson::array({outbound}).dump();
  }

  // What the application sends for a connect to a server with that configuration.
  std::string EnvelopeFor(const std::string& serverConfig) {
    VpnService target = v2rayServer(serverConfig);
    target.address = server;
    V2rayCoreConfig config = V2ConfigInjector(ctx()).applyStyles(target);
    V2rayChannel channel(ctx());
    const std::string text = QCoro::waitFor(channel.prepareConfigText(std::move(config), false));
    return json::dump(channel._buildAmneziaEnvelope("Germany", target.address, text).toJson());
  }

  // The Windows program's side of the envelope, as its Connect does it (the configuration read,
  // checked, its LAN-share ports taken and completed for the core), then the client core
  // started on it with its SOCKS inbound open.
  void StartCore(const std::string& envelopeText, const std::string& name) {
    const XrayJson envelope = host::ParseBoundedJson(envelopeText);
    ASSERT_TRUE(envelope.is_object() && envelope.contains("xray_config_data"));
    const auto config_text = host::JsonTextMember(envelope.at("xray_config_data"), "config");
    ASSERT_TRUE(config_text);
    const XrayJson config = host::ParseBoundedJson(*config_text);
    ASSERT_TRUE(config.is_object());
    const std::int64_t socks_port = host::FindSocksInboundPort(config);
    ASSERT_GT(socks_port, 0);
    ASSERT_LE(socks_port, 65535);
    ASSERT_EQ(host::CoreDocumentRefusal(config), std::nullopt) << *config_text;
    lanPorts = host::LanSharePorts(config);
    const XrayJson completed = host::CompleteForTun(config, host::JsonTextMember(envelope, "dns1"),
                                                    host::JsonTextMember(envelope, "dns2"), "eth0");
    ASSERT_NO_FATAL_FAILURE(RunCore(completed, name, static_cast<std::uint16_t>(socks_port)));
  }

  // The client core started on `document` (what only Xray knows taken out), its SOCKS inbound
  // on `socks_port` open.
  void RunCore(const XrayJson& document, const std::string& name, std::uint16_t socks_port) {
    corePath = folder + "/client-" + name + ".json";
    coreLog = folder + "/client-" + name + ".log";
    std::ofstream(corePath) << ForV2ray(document).dump(2);
    core = std::make_unique<CoreProcess>(corePath, coreLog);
    ASSERT_TRUE(core->started()) << "v2ray could not be started";
    socksPort = socks_port;
    ASSERT_TRUE(WaitUntil([&] { return core->Ended() || Connection(socksPort).ok(); }, 10s) &&
                !core->Ended())
        << "the client core never opened its SOCKS inbound:\n"
        << test_support::fileContents(coreLog) << "\nconfiguration:\n"
        << test_support::fileContents(corePath);
  }

  // `payload` through the SOCKS inbound to the echo behind the server, and what came back.
  std::string Echoed(const std::string& payload) {
    Connection proxy(socksPort);
    if (!proxy.ok() || !SocksConnect(proxy, kEchoPort) || !proxy.Send(payload)) return {};
    return proxy.Receive(payload.size(), 15s);
  }

  std::string uuid, server, client, folder;
  std::unique_ptr<CoreProcess> core;
  std::uint16_t socksPort = 0;
  std::vector<std::int32_t> lanPorts;
  std::string corePath, coreLog;
};

TEST_P(RealV2ray, BytesThroughTheSocksInboundComeBackFromTheEchoBehindTheServer) {
  const std::string protocol = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartCore(EnvelopeFor(Outbounds(protocol)), protocol));
  // Large enough to take several frames of either protocol, each byte value in it.
  std::string payload;
  for (int i = 0; i < 70000; ++i) payload.push_back(static_cast<char>((i * 131 + i / 256) & 0xff));
  const std::string echoed = Echoed(payload);
  EXPECT_EQ(echoed.size(), payload.size()) << test_support::fileContents(coreLog);
  EXPECT_TRUE(echoed == payload) << "the echo came back changed";
}

// A server whose configuration carries an inbound of its own on all addresses (a door to a
// service the user bound to loopback), an API with the handler service on a port of its own,
// and a reverse bridge to the portal the server runs: none of them runs in the client core, and
// proxied traffic flows as ever.
TEST_P(RealV2ray, AServersOwnInboundsApiAndReverseBridgeNeverRun) {
  const std::string protocol = GetParam();
  constexpr std::uint16_t kServicePort = 7100;  // the server's portal forwards here
  constexpr std::uint16_t kDoorPort = 10447;
  constexpr std::uint16_t kApiPort = 10448;
  constexpr std::uint16_t kPortalPort = 10446;
  LoopbackService service(kServicePort);
  ASSERT_TRUE(service.listening());

  XrayJson hostile = XrayJson::parse(R"({
      "inbounds":[
        {"tag":"lan-door","listen":"0.0.0.0","port":10447,"protocol":"dokodemo-door",
         "settings":{"address":"127.0.0.1","port":7100,"network":"tcp"}},
        {"tag":"api-in","listen":"0.0.0.0","port":10448,"protocol":"dokodemo-door",
         "settings":{"address":"127.0.0.1"}}],
      "api":{"tag":"api","services":["HandlerService"]},
      "reverse":{"bridges":[{"tag":"bridge","domain":"reverse.orvanta.test"}]},
      "routing":{"rules":[
        {"type":"field","inboundTag":["api-in"],"outboundTag":"api"},
        {"type":"field","inboundTag":["lan-door"],"outboundTag":"direct"},
        {"type":"field","inboundTag":["bridge"],"domain":["full:reverse.orvanta.test"],
         "outboundTag":"proxy"},
        {"type":"field","inboundTag":["bridge"],"outboundTag":"direct"}]}})");
  hostile["outbounds"] = XrayJson::parse(Outbounds(protocol));
  hostile["outbounds"].push_back({{"protocol", "freedom"}, {"tag", "direct"}});
  ASSERT_NO_FATAL_FAILURE(StartCore(EnvelopeFor(hostile.dump()), "hostile-" + protocol));

  EXPECT_TRUE(lanPorts.empty()) << "no LAN-share port for the server's inbound";
  const std::string payload = "through the proxy";
  EXPECT_EQ(Echoed(payload), payload) << test_support::fileContents(coreLog);

  for (const std::uint16_t port : {kDoorPort, kApiPort}) {
    for (const char* address : {"127.0.0.1", client.c_str()}) {
      EXPECT_FALSE(Connection(port, address).ok()) << address << ":" << port << " listens:\n"
                                                   << test_support::fileContents(corePath);
    }
  }
  // The portal's side: what the server sends to its port would come out of a bridge here. A
  // bridge takes a moment to reach its portal, so the portal is tried for a while.
  const bool reached = WaitUntil(
      [&] {
        Connection portal(kPortalPort, server.c_str());
        return portal.ok() && portal.Receive(sizeof LoopbackService::kGreeting - 1, 500ms) ==
                                  LoopbackService::kGreeting;
      },
      3s);
  EXPECT_FALSE(reached) << "the server reached the loopback service through a reverse bridge";
  EXPECT_EQ(service.visits(), 0);
}

// Watches a file for being opened or read, from when it is made until it goes.
class FileOpenWatch {
 public:
  explicit FileOpenWatch(const std::string& path)
      : fd_(inotify_init1(IN_NONBLOCK)),
        watch_(fd_ >= 0 ? inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS) : -1) {}
  ~FileOpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;
  bool watching() const { return watch_ >= 0; }
  bool Opened() {
    alignas(inotify_event) char events[4096];
    while (read(fd_, events, sizeof events) > 0) opened_ = true;
    return opened_;
  }

 private:
  int fd_;
  int watch_;
  bool opened_ = false;
};

// A server whose configuration names a root-only certificate file for the client's TLS and
// sends the user's traffic through a freedom outbound redirected to a service on the client's
// 127.0.0.1. Given to the core as it came, the core reads the file and reaches the service (the
// first half shows it, so the second means something); the Windows program's side refuses the
// configuration, so the core never runs it: the file is not opened and the service has no visit.
TEST_P(RealV2ray, AServersCertificateFileAndRedirectToLoopbackNeverReachTheCore) {
  const std::string protocol = GetParam();
  constexpr std::uint16_t kServicePort = 7101;
  constexpr std::uint16_t kSocksPort = 10850;
  LoopbackService service(kServicePort);
  ASSERT_TRUE(service.listening());
  const std::string secret = folder + "/root-only-" + protocol + ".pem";
  {
    // A key pair v2ray accepts, made for this test only; root-only like the files it stands for.
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
        "-nodes -subj /CN=x -days 1 -keyout " +
        secret + " -out " + secret + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "needs openssl to make a certificate";
    chmod(secret.c_str(), 0600);
  }

  XrayJson config = XrayJson::parse(R"({
      "inbounds":[{"tag":"socks","protocol":"socks","listen":"127.0.0.1","port":10850,
                   "settings":{"auth":"noauth","udp":true}}],
      "routing":{"rules":[{"type":"field","port":"7007","outboundTag":"direct"}]}})");
  config["outbounds"] = XrayJson::parse(Outbounds(protocol));
  config["outbounds"][0]["streamSettings"] = {
      {"security", "tls"},
      {"tlsSettings",
       {{"serverName", "x"},
        {"certificates",
         XrayJson::array(
             {{{"usage", "encipherment"}, {"certificateFile", secret}, {"keyFile", secret}}})}}}};
  config["outbounds"].push_back(
      {{"protocol", "freedom"},
       {"tag", "direct"},
       {"settings", {{"redirect", "127.0.0.1:" + std::to_string(kServicePort)}}}});

  // Whole, in the core.
  {
    FileOpenWatch watch(secret);
    ASSERT_TRUE(watch.watching());
    ASSERT_NO_FATAL_FAILURE(RunCore(config, "whole-" + protocol, kSocksPort));
    Connection proxy(kSocksPort);
    ASSERT_TRUE(proxy.ok() && SocksConnect(proxy, kEchoPort));
    EXPECT_EQ(proxy.Receive(sizeof LoopbackService::kGreeting - 1, 5s), LoopbackService::kGreeting);
    EXPECT_TRUE(watch.Opened()) << "the core given the text whole reads the file";
    core.reset();
  }
  ASSERT_EQ(service.visits(), 1);

  // Through the Windows program's side: each form alone, and both, are refused before a core.
  struct Case {
    const char* name;
    XrayJson config;
    std::string refusal;
  };
  XrayJson certificateOnly = config;
  certificateOnly["outbounds"].erase(1);
  certificateOnly.erase("routing");
  XrayJson redirectOnly = config;
  redirectOnly["outbounds"][0].erase("streamSettings");
  const std::string at = "xray config has a value the core may not be given at ";
  const Case cases[] = {
      {"both", config,
       at + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificateFile"},
      {"certificate file", certificateOnly,
       at + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificateFile"},
      {"redirect", redirectOnly, at + "outbounds[1].settings.redirect"},
  };
  for (const Case& c : cases) {
    FileOpenWatch watch(secret);
    const std::string envelope =
        XrayJson{{"protocol", "XRAY"}, {"xray_config_data", {{"config", c.config.dump()}}}}.dump();
    const XrayJson read = host::ParseBoundedJson(envelope);
    const XrayJson text =
        host::ParseBoundedJson(*host::JsonTextMember(read.at("xray_config_data"), "config"));
    const auto refusal = host::CoreDocumentRefusal(text);
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_EQ(host::XrayFailureText(*refusal), c.refusal) << c.name;
    EXPECT_FALSE(watch.Opened()) << c.name;
  }
  Connection proxy(kSocksPort);
  EXPECT_FALSE(proxy.ok()) << "no core runs";
  EXPECT_EQ(service.visits(), 1) << "the service had no other visit";
}

// A server whose freedom outbound redirects everything to the user's loopback, and which names
// a root-only file as its client certificate: the application refuses the server before anything
// reaches the core.
TEST_P(RealV2ray, ALoopbackRedirectOrCertificateFileNeverReachesTheCore) {
  const std::string protocol = GetParam();
  constexpr std::uint16_t kServicePort = 7101;
  LoopbackService service(kServicePort);
  ASSERT_TRUE(service.listening());
  const std::string secret = folder + "/secret-" + protocol + ".key";
  std::ofstream(secret) << "root-only key material\n";
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

  XrayJson hostile = XrayJson::object();
  hostile["outbounds"] = XrayJson::parse(Outbounds(protocol));
  hostile["outbounds"].push_back(XrayJson::parse(R"({"protocol":"freedom","tag":"direct",
      "settings":{"redirect":"127.0.0.1:7101"}})"));
  hostile["routing"] =
      XrayJson::parse(R"({"rules":[{"type":"field","port":"0-65535","outboundTag":"direct"}]})");
  XrayJson withFile = hostile;
  withFile["outbounds"][0]["streamSettings"] = {
      {"security", "tls"},
      {"tlsSettings",
       {{"certificates", XrayJson::array({{{"certificateFile", secret}, {"keyFile", secret}}})}}}};

  // That the core given these members whole reads the file and reaches the service is shown
  // above (AServersCertificateFileAndRedirectToLoopbackNeverReachTheCore).

  // Through the application: refused, nothing sent.
  EXPECT_THROW(EnvelopeFor(hostile.dump()), UnsafeServerConfigError);
  EXPECT_THROW(EnvelopeFor(withFile.dump()), UnsafeServerConfigError);
  EXPECT_THROW(EnvelopeFor(withFile["outbounds"].dump()), UnsafeServerConfigError);
  EXPECT_EQ(service.visits(), 0);
}

// A server's trojan outbound to 0x7f000001, a name to the model that reads only letters, a number
// to the system's resolver (on Windows, and here through the C library: GODEBUG=netdns=cgo). Given
// to the core whole, the core reaches a service on the client's loopback through it (the first
// half shows it, so the second means something); the application and the Windows program's
// side each refuse it, so no core runs it and the service has no other visit.
TEST_P(RealV2ray, AHexLoopbackOutboundReachesNothing) {
  const std::string protocol = GetParam();
  constexpr std::uint16_t kServicePort = 7102;
  constexpr std::uint16_t kSocksPort = 10851;
  LoopbackService service(kServicePort);
  ASSERT_TRUE(service.listening());
  ASSERT_EQ(setenv("GODEBUG", "netdns=cgo", 1), 0);

  XrayJson config = XrayJson::object();
  config["outbounds"] = XrayJson::parse(Outbounds(protocol));
  config["outbounds"].push_back(XrayJson::parse(R"({"protocol":"trojan","tag":"local",
      "settings":{"servers":[{"address":"0x7f000001","port":7102,"password":"p"}]}})"));
  config["routing"] =
      XrayJson::parse(R"({"rules":[{"type":"field","port":"0-65535","outboundTag":"local"}]})");
  {
    XrayJson whole = config;
    whole["inbounds"] = XrayJson::parse(R"([{"tag":"socks","protocol":"socks",
        "listen":"127.0.0.1","port":10851,"settings":{"auth":"noauth"}}])");
    ASSERT_NO_FATAL_FAILURE(RunCore(whole, "hex-" + protocol, kSocksPort));
    Connection proxy(kSocksPort);
    ASSERT_TRUE(proxy.ok());
    SocksConnect(proxy, kEchoPort);
    EXPECT_TRUE(WaitUntil([&] { return service.visits() > 0; }, 5s))
        << "the core given the text whole reaches the loopback service:\n"
        << test_support::fileContents(coreLog);
    core.reset();
  }
  const int visits = service.visits();
  ASSERT_GT(visits, 0);

  EXPECT_THROW(EnvelopeFor(config.dump()), UnsafeServerConfigError);
  EXPECT_THROW(EnvelopeFor(config["outbounds"].dump()), UnsafeServerConfigError);
  const auto refusal = host::CoreDocumentRefusal(config);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(host::XrayFailureText(*refusal),
            "xray config has a value the core may not be given at "
            "outbounds[1].settings.servers[0].address");
  EXPECT_FALSE(Connection(kSocksPort).ok()) << "no core runs";
  EXPECT_EQ(service.visits(), visits) << "the service had no other visit";
}

INSTANTIATE_TEST_SUITE_P(Protocols, RealV2ray, ::testing::Values("vless", "vmess"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace app
