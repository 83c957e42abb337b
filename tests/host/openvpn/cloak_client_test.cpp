/*
 * Tests the start of the Cloak client that runs beside OpenVPN, on a simulated Windows with its
 * own files, routes, network and child processes. The first tests find the endpoint OpenVPN will
 * connect to, since that is where Cloak has to listen. The fixture then starts the client from
 * Cloak settings and an OpenVPN configuration, and checks the command line, the JSON file and the
 * routes. A start that fails, early or late, must leave the machine as it was, and so must letting
 * a running client go.
 */
#include "host/openvpn/cloak_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text.h"
#include "tests/host/capturing_log.h"
#include "tests/host/openvpn/openvpn_config_samples.h"
#include "tests/host/openvpn/openvpn_test_support.h"

namespace {

using host::platform::AddressFamily;
using host::platform::SimChildBehaviour;
using host::platform::SimFault;
using host::platform::SimJobFault;
using host::platform::SimNetwork;
using host::platform::SimWindows;
using namespace host_test;

// The configuration as the engine reads it; an empty one when it is refused.
host::OpenVpnConfig Model(const std::string& text) {
  // ParseOpenVpnConfig yields something true when it refuses the text. Entries read up to that
  // point are thrown away, so a refused configuration behaves like an empty one and not like its
  // first half.
  host::OpenVpnConfig config;
  if (host::ParseOpenVpnConfig(text, &config)) config.entries.clear();
  return config;
}

TEST(FirstRemoteEndpointTest, TakesTheFirstRemoteLine) {
  struct Case {
    std::string config;
    std::string host;
    std::string port;
  };
  const std::vector<Case> cases = {
      {"client\nremote 127.0.0.1 1195 udp\nremote other 1\n", "127.0.0.1", "1195"},
      {"client\ndev tun\n", "127.0.0.1", "1194"},
      {"remote gateway", "gateway", "1194"},
      // openvpn connects where this line says, so Cloak listens there.
      {"remote\t10.0.0.1 1\n", "10.0.0.1", "1"},
      {" \t\rremote  a.example\t443\n", "a.example", "443"},
      {"remote a 1195\r\n", "a", "1195"},  // the carriage return is no part of the port
      {"remote a\r\n", "a", "1194"},
      // A bare "remote" names no host.
      {"remote \nremote b 2\n", "b", "2"},
      {"remote\nremote b 2\n", "b", "2"},
      {"#remote x 1\nremote y 2", "y", "2"},
      {"", "127.0.0.1", "1194"},
  };
  for (const auto& c : cases) {
    std::string host, port;
    host::FirstRemoteEndpoint(Model(c.config), &host, &port);
    EXPECT_EQ(host, c.host) << c.config;
    EXPECT_EQ(port, c.port) << c.config;
  }
}

// The model is read as OpenVPN reads its directives: data blocks hold no remote line,
// connection blocks do.
TEST(FirstRemoteEndpointTest, SkipsInlineDataAndReadsConnectionBlocks) {
  struct Case {
    std::string config;
    std::string host;
    std::string port;
  };
  // Order in the text decides, not nesting: a remote in a connection block wins over a later one
  // outside it. A bare remote in the first block is passed over for the next block's, and quotes
  // around a port are removed. Form feed and vertical tab count as blanks.
  const std::vector<Case> cases = {
      {"<ca>\nremote x 1\n" + kPemCertificate + "</ca>\nremote y 2\n", "y", "2"},
      {"<tls-auth>\nremote x 1\n" + kStaticKey + "</tls-auth>\n", "127.0.0.1", "1194"},
      {"<connection>\nremote\n</connection>\n<connection>\nremote c \"3\"\n</connection>\n", "c",
       "3"},
      {"<connection>\nremote c 3\n</connection>\nremote y 2\n", "c", "3"},
      {"; remote x 1\n\f remote y 2\v\n", "y", "2"},
  };
  for (const auto& c : cases) {
    std::string host, port;
    host::FirstRemoteEndpoint(Model(c.config), &host, &port);
    EXPECT_EQ(host, c.host) << c.config;
    EXPECT_EQ(port, c.port) << c.config;
  }
}

class CloakClientTest : public ::testing::Test {
 protected:
  CloakClientTest() {
    windows.InstallJobProgram(kCloakExe, [](const std::u16string&) {
      return SimChildBehaviour{0, {}};
    });
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
      host::platform::ForwardRow def;
      def.interface_luid = 0x100;
      def.interface_index = 4;
      n.AddSystemRoute(def);
      n.SetResolution("cloak.example",
                      std::vector<host::platform::Ipv4Address>{0xC6336401, 0xC6336402});
      n.SetResolution("nowhere.example", std::nullopt);
    });
    windows.StartWinsock();
    job = windows.CreateJob(true);
  }

  // Turns the optional failure into a bool. The error text is written only on failure, so on
  // success it keeps what the caller had in it.
  bool Start(const Json& cloak, const std::string& openvpn_config, std::string* error) {
    const auto failed = host::StartCloakClient(windows, routes, cloak, Model(openvpn_config),
                                               kProgramFolder, job, &client);
    if (failed) *error = host::OpenVpnFailureText(*failed);
    return !failed;
  }
  // Empty when nothing has been launched, as back() on an empty list would be undefined.
  std::u16string LastLaunch() {
    const auto launches = windows.ChildLaunches();
    return launches.empty() ? u"" : launches.back().command_line;
  }
  std::size_t Ipv4Routes() {
    return windows.WithNetwork([](SimNetwork& n) { return n.Table(AddressFamily::kIpv4).size(); });
  }

  SimWindows windows;
  CapturingLog logs;
  host::Routes routes{windows, logs.log};
  host::platform::Platform::JobHandle job = 0;
  // Declared last so that it is destroyed first: letting it go removes its file and routes, which
  // needs the members above to be alive still.
  host::CloakClient client;
};

// Both paths are quoted because "Program Files" holds a space, which would otherwise split the
// argument. Only the tail differs between cases.
std::u16string Line(const std::string& tail) {
  return u"\"C:\\Program Files\\Orvanta\\ck-client.exe\" -c \"" + kCloakPath + u"\" " +
         host::Utf8ToUtf16(tail);
}

TEST_F(CloakClientTest, ReadsDefaultsAndBuildsTheCommandLine) {
  struct Case {
    const char* name;
    Json cloak;
    std::string openvpn_config;
    std::string tail;
    std::size_t routes;
  };
  // An address given as such gets one route, and a name gets one for each address it resolves to,
  // the first of which replaces it after -s. A name that does not resolve is passed on as it
  // stands, with no route. RemotePort may be a number or a string and defaults to 443.
  const std::vector<Case> cases = {
      {"defaults",
       {{"RemoteHost", "203.0.113.7"}},
       "remote 127.0.0.1 1195 udp\n",
       "-i 127.0.0.1 -l 1195 -s 203.0.113.7 -p 443 -proxy openvpn",
       1},
      {"integer port and method",
       {{"RemoteHost", "203.0.113.7"}, {"RemotePort", 8443}, {"ProxyMethod", "shadowsocks"}},
       "client\n",
       "-i 127.0.0.1 -l 1194 -s 203.0.113.7 -p 8443 -proxy shadowsocks",
       1},
      {"name with two addresses",
       {{"RemoteHost", "cloak.example"}, {"RemotePort", "9443"}},
       "remote 127.0.0.2 2000\r\n",
       "-i 127.0.0.2 -l 2000 -s 198.51.100.1 -p 9443 -proxy openvpn",
       2},
      {"name that does not resolve",
       {{"RemoteHost", "nowhere.example"}},
       "remote gateway\n",
       "-i gateway -l 1194 -s nowhere.example -p 443 -proxy openvpn",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(Start(CloakData(c.cloak), c.openvpn_config, &error)) << error;
    EXPECT_EQ(LastLaunch(), Line(c.tail));
    EXPECT_EQ(windows.ChildLaunches().back().environment, kChildEnvironment);
    EXPECT_EQ(client.json.path(), kCloakPath);
    EXPECT_EQ(routes.Recorded().size(), c.routes);
    EXPECT_FALSE(windows.Exists(kConfigPath));  // moved, not copied
    const auto file = windows.Entry(kCloakPath);
    ASSERT_TRUE(file);
    const Json written = Json::parse(file->content);
    std::string host, port;
    host::FirstRemoteEndpoint(Model(c.openvpn_config), &host, &port);
    // Cloak must listen exactly where OpenVPN will connect, so the file is compared with what
    // FirstRemoteEndpoint finds in the same configuration.
    EXPECT_EQ(written["LocalHost"], host);
    EXPECT_EQ(written["LocalPort"], port);
    // Letting it go ends the client and takes back its file and routes.
    client = host::CloakClient();
    // The next case reuses this fixture, so anything left behind here would also spoil its counts.
    EXPECT_EQ(windows.LiveChildren(), 0);
    EXPECT_FALSE(windows.Exists(kCloakPath));
    EXPECT_TRUE(routes.Recorded().empty());
    EXPECT_EQ(Ipv4Routes(), 1u);
  }
}

TEST_F(CloakClientTest, ALeftoverJsonFileIsReplaced) {
  windows.AddFolders(kDataFolder);
  // The old file grants everyone full access. Writing into it would keep those rights, so the test
  // checks the access list as well as the content.
  windows.AddFile(kCloakPath, "old", "D:(A;;GA;;;WD)");
  std::string error;
  ASSERT_TRUE(Start(CloakData({{"RemoteHost", "203.0.113.7"}, {"LocalPort", 5}}), "", &error));
  const auto file = windows.Entry(kCloakPath);
  // Compared as text to fix the order of the members: LocalPort was there already, so it keeps its
  // place while 5 becomes "1194", and LocalHost is added at the end. The empty OpenVPN
  // configuration supplies both defaults.
  EXPECT_EQ(file->content,
            R"({"RemoteHost":"203.0.113.7","LocalPort":"1194","LocalHost":"127.0.0.1"})");
  // Owned by Administrators, with full access for SYSTEM and Administrators only. The P stops the
  // folder's own entries from being inherited.
  EXPECT_EQ(file->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
}

TEST_F(CloakClientTest, BadValuesFailBeforeAnythingStarts) {
  // Wraps the settings the way Start expects them. The cases that don't use it are broken in the
  // wrapping itself: missing, not text, not base64 or not a JSON object.
  const auto object = [](const Json& cloak) { return CloakData(cloak); };
  struct Case {
    Json cloak;
    std::string openvpn_config;
    std::string error;
  };
  const std::string remote = "remote 127.0.0.1 1195\n";
  // These values end up on a command line, so a blank, a quote or a leading dash could change how
  // it is split or read. Ports are tried on both sides of the range, at 0 and 65536. The largest
  // 64-bit number has a message of its own, being too big for a signed integer.
  const std::vector<Case> cases = {
      {Json::object(), remote, "cloak_config_data.config is empty"},
      {{{"config", ""}}, remote, "cloak_config_data.config is empty"},
      {{{"config", true}}, remote, "cloak_config_data.config is empty"},
      {{{"config", "!!!!"}}, remote, "cloak_config_data.config is not valid base64"},
      {{{"config", "===="}}, remote, "cloak_config_data.config is not valid base64"},
      {{{"config", Base64("[1,2]")}}, remote, "cloak_config_data.config is not a JSON object"},
      {{{"config", Base64("{oops")}}, remote, "cloak_config_data.config is not a JSON object"},
      {object({{"RemotePort", 1}}), remote, "cloak config has no RemoteHost"},
      {object({{"RemoteHost", ""}}), remote, "cloak config has no RemoteHost"},
      {object({{"RemoteHost", 1.5}}), remote, "cloak config has no RemoteHost"},
      {object({{"RemoteHost", "a b"}}), remote, "cloak config RemoteHost is not a valid host"},
      {object({{"RemoteHost", "a\"b"}}), remote, "cloak config RemoteHost is not a valid host"},
      {object({{"RemoteHost", "a\x01"}}), remote, "cloak config RemoteHost is not a valid host"},
      // ck-client would read it as one more option.
      {object({{"RemoteHost", "-c"}}), remote, "cloak config RemoteHost is not a valid host"},
      {object({{"RemoteHost", "h"}, {"RemotePort", 0}}), remote,
       "cloak config RemotePort is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}, {"RemotePort", 65536}}), remote,
       "cloak config RemotePort is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}, {"RemotePort", -443}}), remote,
       "cloak config RemotePort is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}, {"RemotePort", "443 -x"}}), remote,
       "cloak config RemotePort is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}, {"RemotePort", 18446744073709551615ull}}), remote,
       "cloak config RemotePort is out of range"},
      {object({{"RemoteHost", "h"}, {"ProxyMethod", "open vpn"}}), remote,
       "cloak config ProxyMethod may hold only letters, digits, _ and -"},
      {object({{"RemoteHost", "h"}, {"ProxyMethod", ""}}), remote,
       "cloak config ProxyMethod may hold only letters, digits, _ and -"},
      {object({{"RemoteHost", "h"}}), "remote 127.0.0.1 70000\n",
       "openvpn config's remote port is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}}), "remote 127.0.0.1 11\"94\n",
       "openvpn config's remote port is not a port number (1-65535)"},
      {object({{"RemoteHost", "h"}}), "remote a\"b 1194\n",
       "openvpn config's remote host is not a valid host"},
      {object({{"RemoteHost", "h"}}), "remote -c 1194\n",
       "openvpn config's remote host is not a valid host"},
  };
  for (const auto& c : cases) {
    // Several cases share one error text, so the settings are added to tell them apart.
    SCOPED_TRACE(c.error + " / " + c.cloak.dump());
    std::string error;
    EXPECT_FALSE(Start(c.cloak, c.openvpn_config, &error));
    EXPECT_EQ(error, c.error);
    // A refusal must come before any side effect: no process, no route, and no file under either
    // the temporary or the final name.
    EXPECT_TRUE(windows.ChildLaunches().empty());
    EXPECT_TRUE(routes.Recorded().empty());
    EXPECT_EQ(Ipv4Routes(), 1u);
    EXPECT_FALSE(windows.Exists(kCloakPath));
    EXPECT_FALSE(windows.Exists(kConfigPath));
  }
}

TEST_F(CloakClientTest, FailuresAfterTheRoutesTakeThemBack) {
  const Json cloak = CloakData({{"RemoteHost", "cloak.example"}});
  std::string error;
  // cloak.example brings two routes, so the undoing has more than one to remove. This fault
  // strikes while the JSON file is being created.
  windows.InjectFault(SimFault::kCreateFile, 5);
  EXPECT_FALSE(Start(cloak, "", &error));
  EXPECT_EQ(error, "could not write cloak config: could not create tunnel config (win32 error 5)");
  EXPECT_TRUE(routes.Recorded().empty());
  EXPECT_EQ(Ipv4Routes(), 1u);

  // This start gets past the file and fails at the process, so the finished file has to go along
  // with the routes.
  windows.InjectJobFault(SimJobFault::kCreateProcess, 2);
  EXPECT_FALSE(Start(cloak, "", &error));
  EXPECT_EQ(error, "could not start ck-client.exe");
  EXPECT_TRUE(routes.Recorded().empty());
  EXPECT_EQ(Ipv4Routes(), 1u);
  EXPECT_FALSE(windows.Exists(kCloakPath));
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_EQ(windows.LiveChildren(), 0);
}

}  // namespace
