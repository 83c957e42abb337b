/*
 * Checks that a connect goes ahead when the program folder holds the files its protocol needs and
 * is refused when it does not. Protocol and envelope are turned into a list of file names, and a
 * check bound to the simulated Windows looks those names up and returns the missing ones or an
 * empty optional. The channel tests hand such a check to the harness and follow a connect through
 * it: a refusal ends in an error reply, with no state sent and no engine reached.
 */
#include "host/outside_components.h"

#include <gtest/gtest.h>

#include "host/platform/sim/sim_windows.h"
#include "tests/host/channel_harness.h"

namespace {

using host::platform::SimWindows;
using host_test::ChannelHarness;
using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::MethodError;
using Files = std::vector<std::string>;

// The connects that reached an engine.
int Connects(ChannelHarness& h) {
  // xray is counted by the envelopes it received, so that list is read under its mutex; the other
  // two engines keep a count of their own.
  std::lock_guard lock(h.engines.xray.mutex);
  return static_cast<int>(h.engines.xray.envelopes.size()) + h.engines.openvpn.connects +
         h.engines.awg.connects;
}

// Here cloak_config_data is a JSON object, which adds ck-client.exe to the files OPENVPN needs; a
// string in the same place does not.
constexpr char kCloaked[] = R"({"protocol":"OPENVPN","cloak_config_data":{"config":"e30="}})";

// An envelope that cannot be parsed still leaves openvpn.exe required, and WIREGUARD requires
// nothing. The lists are compared as vectors, so their order counts too.
TEST(OutsideComponents, EachProtocolNeedsItsFiles) {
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

// Every missing file is named at once, in the order they are looked for.
TEST(OutsideComponents, EveryFileMissingFromTheProgramFolderIsNamed) {
  const std::u16string folder = u"C:\\Program Files\\Orvanta\\";
  struct Case {
    const char* name;
    const char* protocol;
    std::string envelope;
    Files present;
    Files missing;
  };
  for (const auto& c : std::vector<Case>{
           {"empty folder", "XRAY", "{}", {}, {"libxray.dll", "wintun.dll"}},
           {"core without driver", "XRAY", "{}", {"libxray.dll"}, {"wintun.dll"}},
           {"all there", "XRAY", "{}", {"libxray.dll", "wintun.dll"}, {}},
           {"other protocol's files", "AWG", "{}", {"libxray.dll", "wintun.dll"}, {"tunnel.dll"}},
           {"tunnel library alone", "AWG", "{}", {"tunnel.dll"}, {"wintun.dll"}},
           {"AmneziaWG empty folder", "AWG", "{}", {}, {"tunnel.dll", "wintun.dll"}},
           {"tunnel library there", "AWG", "{}", {"tunnel.dll", "wintun.dll"}, {}},
           {"openvpn without Cloak", "OPENVPN", "{}", {"openvpn.exe"}, {}},
           {"Cloak client missing", "OPENVPN", kCloaked, {"openvpn.exe"}, {"ck-client.exe"}},
           {"openvpn missing", "OPENVPN", kCloaked, {"ck-client.exe"}, {"openvpn.exe"}},
           {"both programs missing", "OPENVPN", kCloaked, {}, {"openvpn.exe", "ck-client.exe"}},
       }) {
    SCOPED_TRACE(c.name);
    SimWindows windows;
    windows.AddFolders(u"C:\\Program Files\\Orvanta");
    // The names are plain ASCII, so widening them char by char gives the right path.
    for (const auto& file : c.present)
      windows.AddFile(folder + std::u16string(file.begin(), file.end()), "x");
    const auto missing = host::ProgramFolderComponents(windows)(c.protocol, c.envelope);
    // A complete folder must give an empty optional rather than a value with an empty list: the
    // empty optional is what lets a connect through.
    ASSERT_EQ(missing.has_value(), !c.missing.empty());
    if (missing) {
      EXPECT_EQ(missing->files, c.missing);
    }
  }
}

TEST(OutsideComponents, TheNamesAreOneText) {
  EXPECT_EQ(host::MissingComponent{{"tunnel.dll"}}.Names(), "tunnel.dll");
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((host::MissingComponent{{"tunnel.dll", "wintun.dll"}}.Names()),
            "tunnel.dll, wintun.dll");
}

// Finding something at the path is not enough: a directory called openvpn.exe cannot be started,
// so it is reported as missing.
TEST(OutsideComponents, AFolderOfTheNameIsNoComponent) {
  SimWindows windows;
  windows.AddFolders(u"C:\\Program Files\\Orvanta\\openvpn.exe");
  const auto missing = host::ProgramFolderComponents(windows)("OPENVPN", "{}");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->files, Files{"openvpn.exe"});
}

// A connect whose components are missing is refused in the reply, before the engine, a state
// or a worker: the reply names every missing file and the log says where they were looked for.
TEST(OutsideComponents, TheChannelRefusesAConnectWhoseComponentIsMissing) {
  struct Case {
    const char* protocol;
    Files missing;
    const char* message;
    // Follows the number of missing files, since the log line reads "x.dll is missing" but
    // "tunnel.dll, wintun.dll are missing".
    const char* verb;
  };
  for (const auto& c : std::vector<Case>{
           {"XRAY", {"x.dll"}, "x.dll", " is"},
           {"AWG", {"tunnel.dll", "wintun.dll"}, "tunnel.dll, wintun.dll", " are"},
           {"OPENVPN", {"openvpn.exe"}, "openvpn.exe", " is"},
       }) {
    SCOPED_TRACE(c.protocol);
    // This check ignores its arguments and reports the row's list, so a name like x.dll, which no
    // protocol requires, shows that the reply is built from the check's result.
    ChannelHarness h(std::nullopt, [&](const std::string&, const std::string&) {
      return std::optional<host::MissingComponent>(host::MissingComponent{c.missing});
    });
    const std::string envelope = std::string(R"({"protocol":")") + c.protocol + "\"}";
    const auto reply = h.Call("amneziaConnect", EncodableList{envelope});
    const auto* error = std::get_if<MethodError>(&reply);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "missing_component");
    EXPECT_EQ(error->message, c.message);
    // States and engine connects are read after settling, so that one arriving later than the
    // reply would still be noticed.
    h.Settle();
    EXPECT_TRUE(h.states().empty());
    EXPECT_EQ(Connects(h), 0);
    EXPECT_TRUE(h.logs.WaitForLine(std::string("[orvanta/chan] ") + c.protocol +
                                   " connect refused: " + c.message + c.verb +
                                   " missing from the program folder"));
  }
}

TEST(OutsideComponents, ABuildWithoutEnginesRefusesEveryConnect) {
  for (const char* protocol : {"XRAY", "AWG", "OPENVPN"}) {
    SCOPED_TRACE(protocol);
    // NoTunnelEngines takes the place of the component check but refuses with its own code,
    // engine_unavailable, so callers can tell it from missing files.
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
  // A successful reply holds an EncodableValue, where a refusal holds a MethodError.
  EXPECT_TRUE(std::holds_alternative<EncodableValue>(
      h.Call("amneziaConnect", EncodableList{R"({"protocol":"XRAY"})"})));
  h.Settle();
  EXPECT_EQ(Connects(h), 1);
}

}  // namespace
