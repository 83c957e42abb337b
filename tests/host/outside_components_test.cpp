#include "host/outside_components.h"

#include <gtest/gtest.h>

#include "host/platform/sim/sim_windows.h"
#include "tests/host/channel_harness.h"

namespace {

using engine::EncodableList;
using engine::EncodableValue;
using engine::MethodError;
using host::platform::SimWindows;
using host_test::ChannelHarness;
using Files = std::vector<std::string>;

// The connects that reached an engine.
int Connects(ChannelHarness& h) {
  std::lock_guard lock(h.engines.xray.mutex);
  return static_cast<int>(h.engines.xray.envelopes.size()) + h.engines.openvpn.connects +
         h.engines.awg.connects;
}

constexpr char kCloaked[] = R"({"protocol":"OPENVPN","cloak_config_data":{"config":"e30="}})";

TEST(OutsideComponents, EachRoadNeedsItsFiles) {
  struct Case {
    const char* protocol;
    std::string envelope;
    Files expected;
  };
  for (const auto& c : std::vector<Case>{
           {"XRAY", R"({"protocol":"XRAY"})", {"libxray.dll", "wintun.dll"}},
           {"AWG", R"({"protocol":"AWG"})", {"tunnel.dll", "wintun.dll"}},
           {"OPENVPN", R"({"protocol":"OPENVPN"})", {"openvpn.exe"}},
           {"OPENVPN", kCloaked, {"openvpn.exe", "ck-client.exe"}},
           // Only an object starts the Cloak client.
           {"OPENVPN", R"({"protocol":"OPENVPN","cloak_config_data":"x"})", {"openvpn.exe"}},
           {"OPENVPN", "not json", {"openvpn.exe"}},
           {"WIREGUARD", R"({"protocol":"WIREGUARD"})", {}},
       }) {
    SCOPED_TRACE(c.envelope);
    EXPECT_EQ(host::RequiredComponents(c.protocol, c.envelope), c.expected);
  }
}

TEST(OutsideComponents, TheFirstFileMissingFromTheProgramFolderIsNamed) {
  const std::u16string folder = u"C:\\Program Files\\Orvanta\\";
  struct Case {
    const char* name;
    const char* protocol;
    std::string envelope;
    Files present;
    std::optional<std::string> missing;
  };
  for (const auto& c : std::vector<Case>{
           {"empty folder", "XRAY", "{}", {}, "libxray.dll"},
           {"core without driver", "XRAY", "{}", {"libxray.dll"}, "wintun.dll"},
           {"all there", "XRAY", "{}", {"libxray.dll", "wintun.dll"}, std::nullopt},
           {"other road's files", "AWG", "{}", {"libxray.dll", "wintun.dll"}, "tunnel.dll"},
           {"tunnel library there", "AWG", "{}", {"tunnel.dll", "wintun.dll"}, std::nullopt},
           {"openvpn without Cloak", "OPENVPN", "{}", {"openvpn.exe"}, std::nullopt},
           {"Cloak client missing", "OPENVPN", kCloaked, {"openvpn.exe"}, "ck-client.exe"},
           {"openvpn missing", "OPENVPN", kCloaked, {"ck-client.exe"}, "openvpn.exe"},
       }) {
    SCOPED_TRACE(c.name);
    SimWindows windows;
    windows.AddFolders(u"C:\\Program Files\\Orvanta");
    for (const auto& file : c.present)
      windows.AddFile(folder + std::u16string(file.begin(), file.end()), "x");
    const auto missing = host::ProgramFolderComponents(windows)(c.protocol, c.envelope);
    ASSERT_EQ(missing.has_value(), c.missing.has_value());
    if (missing) {
      EXPECT_EQ(missing->file, *c.missing);
    }
  }
}

TEST(OutsideComponents, AFolderOfTheNameIsNoComponent) {
  SimWindows windows;
  windows.AddFolders(u"C:\\Program Files\\Orvanta\\openvpn.exe");
  const auto missing = host::ProgramFolderComponents(windows)("OPENVPN", "{}");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->file, "openvpn.exe");
}

// A connect whose component is missing is refused in the reply, before the engine, a state or
// a worker: the reply names the file and the log says where it was looked for.
TEST(OutsideComponents, TheChannelRefusesAConnectWhoseComponentIsMissing) {
  for (const char* protocol : {"XRAY", "AWG", "OPENVPN"}) {
    SCOPED_TRACE(protocol);
    ChannelHarness h(std::nullopt, [](const std::string& p, const std::string&) {
      return std::optional<host::MissingComponent>(
          host::MissingComponent{p == "AWG" ? "tunnel.dll" : "x.dll"});
    });
    const std::string envelope = std::string(R"({"protocol":")") + protocol + "\"}";
    const auto reply = h.Call("amneziaConnect", EncodableList{envelope});
    const auto* error = std::get_if<MethodError>(&reply);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "missing_component");
    EXPECT_EQ(error->message, std::string(protocol) == "AWG" ? "tunnel.dll" : "x.dll");
    h.Settle();
    EXPECT_TRUE(h.states().empty());
    EXPECT_EQ(Connects(h), 0);
    EXPECT_TRUE(h.logs.WaitForLine(std::string("[orvanta/chan] ") + protocol +
                                   " connect refused: " + error->message +
                                   " is missing from the program folder"));
  }
}

TEST(OutsideComponents, ABuildWithoutEnginesRefusesEveryConnect) {
  for (const char* protocol : {"XRAY", "AWG", "OPENVPN"}) {
    SCOPED_TRACE(protocol);
    ChannelHarness h(std::nullopt, host::NoTunnelEngines());
    const std::string envelope = std::string(R"({"protocol":")") + protocol + "\"}";
    const auto reply = h.Call("amneziaConnect", EncodableList{envelope});
    const auto* error = std::get_if<MethodError>(&reply);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "engine_unavailable");
    h.Settle();
    EXPECT_TRUE(h.states().empty());
    EXPECT_EQ(Connects(h), 0);
  }
}

TEST(OutsideComponents, ConnectsWithTheirComponentsGoAhead) {
  ChannelHarness h(std::nullopt, [](const std::string&, const std::string&) {
    return std::optional<host::MissingComponent>();
  });
  EXPECT_TRUE(std::holds_alternative<EncodableValue>(
      h.Call("amneziaConnect", EncodableList{R"({"protocol":"XRAY"})"})));
  h.Settle();
  EXPECT_EQ(Connects(h), 1);
}

}  // namespace
