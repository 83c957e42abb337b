// Mobile Hotspot sharing on the simulated Windows side, on virtual time.
#include "host/hotspot/hotspot_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "host/hotspot/hresult_text.h"
#include "host/platform/sim/sim_windows.h"
#include "host/text.h"
#include "tests/host/capturing_log.h"

namespace {

using host::HotspotSharing;
using host::platform::Guid;
using host::platform::HResult;
using host::platform::SimConnectionProfile;
using host::platform::SimNetwork;
using host::platform::SimTethering;
using host::platform::SimTetheringOutcome;
using host::platform::SimWindows;

constexpr std::uint64_t kEthernetLuid = 0x100;
constexpr std::uint64_t kTunnelLuid = 0x900;
// No adapter in the fixture has this number; it serves only to give a GUID that differs from the
// tunnel's.
constexpr std::uint64_t kWifiUplinkLuid = 0x300;
// At 27 printable characters it passes the passphrase check, and it is unusual enough that finding
// it in a log line means it leaked.
const char kSecret[] = "Zq8!passphrase-never-logged";

// Failure codes such as 0x80070490 have the top bit set; the cast keeps the bits and is written
// here once for the whole file.
HResult H(std::uint32_t value) { return static_cast<HResult>(value); }

// A machine with the Internet on Ethernet and a tunnel adapter that has no connection profile yet.
// A start on the bare fixture therefore fails in the profile search; tests that want it to succeed
// call AddTunnelProfile first.
struct Fixture {
  Fixture() {
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({kEthernetLuid, 4, u"Ethernet", true, 25, {}});
      n.AddInterface({kTunnelLuid, 9, u"Orvanta", true, 5, {}});
    });
    SimConnectionProfile internet;
    internet.adapter_id = SimTethering::AdapterGuid(kEthernetLuid);
    internet.internet = true;
    sim().AddProfile(internet);
    // Prepared but not yet added, so that a test can change its fields before AddTunnelProfile
    // hands it to the simulator.
    tunnel_profile.adapter_id = SimTethering::AdapterGuid(kTunnelLuid);
  }

  SimTethering& sim() { return windows.Tethering(); }
  void AddTunnelProfile() { sim().AddProfile(tunnel_profile); }
  bool Start(std::string* error) { return hotspot.StartHotspot("Orvanta", error); }
  // The code's loops are told apart by the length of their sleeps: 500 ms between profile tries,
  // 100 ms between polls of a running operation.
  long SleepsOf(std::uint32_t ms) {
    const auto sleeps = windows.Sleeps();
    return std::count(sleeps.begin(), sleeps.end(), ms);
  }
  // Every line the log holds once `last` has been written.
  std::vector<std::string> LinesUpTo(const std::string& last) {
    // The wait comes first because a search for text that must be absent would pass on a log that
    // is not yet written.
    EXPECT_TRUE(logs.WaitForLine(last)) << last;
    return logs.Lines();
  }

  // The hotspot is built from the simulator and the log, so both are declared before it and
  // outlive it.
  SimWindows windows;
  host_test::CapturingLog logs;
  HotspotSharing hotspot{windows, logs.log};
  SimConnectionProfile tunnel_profile;
};

// Results are padded to eight digits, so 1 gives 0x00000001, and the letters of the digits are
// upper case while the x stays lower case.
TEST(HresultText, EightUpperCaseDigits) {
  EXPECT_EQ(host::HresultText(H(0x80070490)), "0x80070490");
  EXPECT_EQ(host::HresultText(0), "0x00000000");
  EXPECT_EQ(host::HresultText(H(0x8000000b)), "0x8000000B");
  EXPECT_EQ(host::HresultText(1), "0x00000001");
}

struct StartCase {
  const char* name;
  // Runs on a fresh fixture just before the start; a case that needs the tunnel's profile has to
  // add it here.
  std::function<void(Fixture&)> script;
  bool succeeds;
  std::string error;  // for a failure; the log line is "start failed: " and this
};

// Walks the start from joining the apartment to reading the result, breaking one step per failing
// case. The caller's error text and the log line must agree, the status must end at 3, and a
// failed first start must leave no name or passphrase to report.
TEST(StartHotspot, EachPathAndItsErrorText) {
  const std::vector<StartCase> cases = {
      {"the apartment cannot be joined", [](Fixture& f) { f.sim().SetMtaResult(H(0x8001010E)); },
       false, "COM MTA unavailable"},
      {"no adapter by that alias",
       [](Fixture& f) {
         f.windows.WithNetwork([](SimNetwork& n) { n.RemoveInterface(kTunnelLuid); });
       },
       false, "tunnel adapter not found"},
      {"the adapter has no GUID", [](Fixture& f) { f.sim().SetGuidLookupFails(true); }, false,
       "tunnel adapter has no GUID"},
      {"no profile within 30 tries", [](Fixture&) {}, false,
       "no connection profile for the tunnel adapter (0x80070490)"},
      {"the profile list cannot be had, last result shown",
       [](Fixture& f) { f.sim().SetNetworkInformationResult(H(0x80040154)); }, false,
       "no connection profile for the tunnel adapter (0x80040154)"},
      {"the tethering statics cannot be had",
       [](Fixture& f) {
         // The profile is in place, so the failing statics are the one cause left for the error.
         f.AddTunnelProfile();
         f.sim().SetManagerStaticsResult(H(0x80040154));
       },
       false, "tethering API unavailable 0x80040154"},
      {"tethering refuses the profile",
       [](Fixture& f) {
         // Set before the profile is added, so the simulator gets the profile with the refusal in
         // it.
         f.tunnel_profile.create_result = H(0x80070005);
         f.AddTunnelProfile();
       },
       false, "tethering rejected the tunnel profile 0x80070005"},
      {"the start call fails",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // The four values are the result of the call itself, the milliseconds until it finishes,
         // the state it finishes in (1 is completed) and the tethering status it reports.
         f.sim().QueueStart({H(0x8007001F), 0, 1, 0});
       },
       false, "hotspot did not start 0x8007001F"},
      {"the start never completes",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // With no finishing time the operation stays pending until the wait runs out. The call
         // itself succeeded, so the text carries 0x00000000.
         f.sim().QueueStart({0, std::nullopt, 1, 0});
       },
       false, "hotspot did not start 0x00000000"},
      {"the start ends in error",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // The operation ends after 800 ms, but in error; the text still shows the call's own
         // result, which is zero.
         f.sim().QueueStart({0, 800, host::platform::kAsyncError, 0});
       },
       false, "hotspot did not start 0x00000000"},
      {"the start is cancelled",
       [](Fixture& f) {
         f.AddTunnelProfile();
         f.sim().QueueStart({0, 800, host::platform::kAsyncCanceled, 0});
       },
       false, "hotspot did not start 0x00000000"},
      {"result status 3",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // Here the operation does complete, and the refusal lies in the reported status: 3 has an
         // explanation in the text, while 6 below is shown as a bare number.
         f.sim().QueueStart({0, 800, 1, 3});
       },
       false, "hotspot start status 3 (Wi-Fi is off)"},
      {"Wi-Fi is off",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // Nothing is queued here: the simulator itself answers 3 while Wi-Fi is off, and the text
         // is the same as for the scripted 3.
         f.sim().SetWifiOn(false);
       },
       false, "hotspot start status 3 (Wi-Fi is off)"},
      {"result status 6",
       [](Fixture& f) {
         f.AddTunnelProfile();
         f.sim().QueueStart({0, 800, 1, 6});
       },
       false, "hotspot start status 6"},
      {"the result cannot be read counts as 1",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // The operation completed but its status cannot be read; that must count as a failure,
         // not as the zero that means success.
         f.sim().QueueStart({0, 800, 1, std::nullopt});
       },
       false, "hotspot start status 1"},
      {"result status 0", [](Fixture& f) { f.AddTunnelProfile(); }, true, ""},
      {"result status 9 counts as started",
       [](Fixture& f) {
         f.AddTunnelProfile();
         // Of the statuses tried here 0 and 9 mean started, while 1, 3 and 6 are failures, so a
         // plain test for nonzero would be wrong.
         f.sim().QueueStart({0, 800, 1, 9});
       },
       true, ""},
      {"the profile appears after a few tries",
       [](Fixture& f) {
         f.tunnel_profile.appears_at_ms = 4200;
         f.AddTunnelProfile();
       },
       true, ""},
      {"unreadable profiles are passed over",
       [](Fixture& f) {
         // Neither of the two bad profiles may end the search; the tunnel's own is added after
         // them and must still be reached.
         SimConnectionProfile broken;
         broken.readable = false;
         f.sim().AddProfile(broken);
         f.sim().AddProfile(SimConnectionProfile{});  // its adapter cannot be read
         f.AddTunnelProfile();
       },
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Set before the script runs. The accented letter shows that the name is turned from UTF-16
    // into UTF-8 when read back: U+00E9 becomes the bytes C3 A9.
    f.sim().SetAccessPoint(u"Cafe \u00e9 net", u"windows-held-pass");
    c.script(f);
    // A marker text: a start that succeeds must leave the caller's error slot as it was.
    std::string error = "untouched";
    EXPECT_EQ(f.Start(&error), c.succeeds);
    if (c.succeeds) {
      EXPECT_EQ(error, "untouched");
      EXPECT_EQ(f.hotspot.HotspotStatus(), 2);
      EXPECT_TRUE(f.sim().HotspotOn());
      EXPECT_EQ(f.sim().SharedAdapter(), SimTethering::AdapterGuid(kTunnelLuid));
      EXPECT_EQ(f.hotspot.HotspotSsid(), "Cafe \xc3\xa9 net");
      EXPECT_EQ(f.hotspot.HotspotPassphrase(), "windows-held-pass");
      const auto lines = f.LinesUpTo(
          "[orvanta/hotspot] hotspot on, sharing the tunnel adapter (ssid: Cafe \xc3\xa9 net)");
      for (const auto& line : lines) {
        // The name may be logged, the passphrase may not.
        EXPECT_EQ(line.find("windows-held-pass"), std::string::npos);
      }
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(f.hotspot.HotspotStatus(), 3);
      EXPECT_FALSE(f.sim().HotspotOn());
      EXPECT_EQ(f.hotspot.HotspotSsid(), "");
      EXPECT_EQ(f.hotspot.HotspotPassphrase(), "");
      EXPECT_TRUE(f.logs.WaitForLine("[orvanta/hotspot] start failed: " + c.error));
    }
  }
}

TEST(StartHotspot, ProfileSearchTriesThirtyTimesHalfASecondApart) {
  Fixture f;
  EXPECT_FALSE(f.Start(nullptr));  // no error slot: the text is only logged
  const auto calls = f.sim().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "profiles"), 30);
  // Thirty tries with a 500 ms sleep after each make the search give up after 15 s.
  EXPECT_EQ(f.SleepsOf(500), 30) << "a sleep follows the last failed attempt too";
  EXPECT_TRUE(f.logs.WaitForLine(
      "[orvanta/hotspot] start failed: no connection profile for the tunnel adapter (0x80070490)"));

  Fixture late;
  // Tries fall at 0, 0.5 and so on up to 4.0 s, which is nine misses with nine sleeps; the try at
  // 4.5 s is the first past 4200 ms.
  late.tunnel_profile.appears_at_ms = 4200;
  late.AddTunnelProfile();
  EXPECT_TRUE(late.Start(nullptr));
  EXPECT_EQ(late.SleepsOf(500), 9) << "listed on the tenth try, at 4.5 s";
}

TEST(StartHotspot, WaitsAreBoundedAndPolledEveryTenthOfASecond) {
  Fixture f;
  f.AddTunnelProfile();
  f.sim().QueueStart({0, std::nullopt, 1, 0});
  const auto before = f.windows.ElapsedMs();
  EXPECT_FALSE(f.Start(nullptr));
  // The profile is found at once, so the whole time is the wait for the start: 300 polls of 100 ms
  // make exactly 30 s.
  EXPECT_EQ(f.windows.ElapsedMs() - before, 30000u);
  EXPECT_EQ(f.SleepsOf(100), 300);

  Fixture quick;
  quick.AddTunnelProfile();
  // Twelve sleeps reach 1200 ms, still short of 1250; the thirteenth reaches 1300 ms, where the
  // completion is seen.
  quick.sim().QueueStart({0, 1250, 1, 0});
  EXPECT_TRUE(quick.Start(nullptr));
  EXPECT_EQ(quick.SleepsOf(100), 13) << "completed seen at the first poll after 1.25 s";
}

// The capability is a hint and not a gate: Windows may report a reason against sharing, and the
// start is tried all the same.
TEST(StartHotspot, CapabilityOtherThanZeroIsOnlyLogged) {
  Fixture f;
  f.tunnel_profile.capability = 2;
  f.AddTunnelProfile();
  EXPECT_TRUE(f.Start(nullptr));
  EXPECT_TRUE(
      f.logs.WaitForLine("[orvanta/hotspot] capability check reports 2; continuing anyway"));

  Fixture unreadable;
  unreadable.tunnel_profile.capability = std::nullopt;  // the call fails: nothing to report
  unreadable.AddTunnelProfile();
  EXPECT_TRUE(unreadable.Start(nullptr));
  for (const auto& line : unreadable.LinesUpTo(
           "[orvanta/hotspot] hotspot on, sharing the tunnel adapter (ssid: DESKTOP-SIM 4821)"))
    EXPECT_EQ(line.find("capability"), std::string::npos) << line;
}

// A hotspot that is on already may share the wrong connection, so it is stopped and started anew
// on the tunnel. A stop that fails or hangs must not keep the start from being tried.
TEST(StartHotspot, HotspotSharingAnotherUplinkIsStoppedFirst) {
  const std::vector<std::pair<const char*, std::optional<SimTetheringOutcome>>> stops = {
      {"the stop completes", std::nullopt},
      {"the stop call fails", SimTetheringOutcome{H(0x80004005), 0, 1, 0}},
      {"the stop never completes", SimTetheringOutcome{0, std::nullopt, 1, 0}},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    Fixture f;
    f.AddTunnelProfile();
    // Puts the simulated hotspot on, sharing the other adapter, before the code under test has
    // made a manager.
    f.sim().ShareUplink(SimTethering::AdapterGuid(kWifiUplinkLuid));
    if (stop) f.sim().QueueStop(*stop);
    const auto before = f.windows.ElapsedMs();
    EXPECT_TRUE(f.Start(nullptr));
    // With a single stop counted below, start as the last call shows that the stop came first.
    EXPECT_EQ(f.sim().Calls().back(), "start");
    const auto calls = f.sim().Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 1);
    EXPECT_EQ(f.sim().SharedAdapter(), SimTethering::AdapterGuid(kTunnelLuid));
    EXPECT_TRUE(f.logs.WaitForLine(
        "[orvanta/hotspot] hotspot already on (sharing another uplink); restarting it"));
    // True only for the stop without a finishing time; the failing call has 0 here, and the first
    // case has no scripted outcome.
    if (stop && !stop->finishes_after_ms) {
      EXPECT_GE(f.windows.ElapsedMs() - before, 15000u) << "the restart's stop waits 15 s";
      // Leaves 1.5 s above the 15 s stop wait for the start that follows, so a longer stop wait
      // would be noticed.
      EXPECT_LT(f.windows.ElapsedMs() - before, 16500u);
    }
  }
}

TEST(StartHotspot, StatusIsOneWhileStartingAndTheApartmentIsJoinedOnce) {
  Fixture f;
  f.AddTunnelProfile();
  std::vector<int32_t> seen;
  // Reads the status from inside the simulated Windows calls, the one place where the passing
  // value 1 can be seen. Reading the status therefore must not wait for the start to end.
  f.sim().OnCall([&](const std::string&) { seen.push_back(f.hotspot.HotspotStatus()); });
  f.sim().SetMtaResult(H(0x8001010E));
  EXPECT_FALSE(f.Start(nullptr));
  EXPECT_FALSE(f.Start(nullptr));
  std::string error;
  // Configuring needs the same apartment and meets the remembered failure, so the count of joins
  // below stays at 1.
  EXPECT_FALSE(f.hotspot.ConfigureAccessPoint("net", "password1", &error));
  EXPECT_EQ(error, "COM MTA unavailable");
  EXPECT_EQ(f.sim().MtaIncrements(), 1) << "a failure is remembered, never retried";
  EXPECT_TRUE(f.logs.WaitForCount("[orvanta/hotspot] start failed: COM MTA unavailable", 2));
  EXPECT_EQ(f.logs.CountLines("[orvanta/hotspot] CoIncrementMTAUsage failed: 0x8001010E"), 1);

  Fixture g;
  g.AddTunnelProfile();
  g.sim().OnCall([&](const std::string&) { seen.push_back(g.hotspot.HotspotStatus()); });
  // Drops what the first fixture's calls recorded, so that the check below judges this start
  // alone.
  seen.clear();
  EXPECT_TRUE(g.Start(nullptr));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int32_t s) { return s == 1; }));
  EXPECT_TRUE(g.Start(nullptr));
  // A join that worked is remembered too: two starts, one increment.
  EXPECT_EQ(g.sim().MtaIncrements(), 1);
}

// The name and passphrase are read back for display only; when that fails the hotspot is still on
// with status 2, and the texts are empty.
TEST(StartHotspot, ReadBackFallsBackToEmptyTexts) {
  Fixture f;
  f.AddTunnelProfile();
  f.sim().SetCurrentConfigurationReadable(false);
  EXPECT_TRUE(f.Start(nullptr));
  EXPECT_EQ(f.hotspot.HotspotStatus(), 2);
  EXPECT_EQ(f.hotspot.HotspotSsid(), "");
  EXPECT_EQ(f.hotspot.HotspotPassphrase(), "");

  Fixture g;  // what Windows holds is read leniently: a lone surrogate becomes U+FFFD
  g.AddTunnelProfile();
  g.sim().SetAccessPoint(std::u16string(u"Net") + char16_t(0xD800), u"pass-1234");
  EXPECT_TRUE(g.Start(nullptr));
  EXPECT_EQ(g.hotspot.HotspotSsid(), "Net\xef\xbf\xbd");
}

// The failed second start sets status 3 but leaves the manager, name and passphrase of the first
// in place, so the status alone does not tell whether there is something to stop.
TEST(StartHotspot, FailedStartKeepsTheEarlierHotspot) {
  Fixture f;
  f.AddTunnelProfile();
  f.sim().SetAccessPoint(u"First", u"first-pass");
  ASSERT_TRUE(f.Start(nullptr));
  f.sim().QueueStart({0, 500, 1, 3});
  f.sim().ShareUplink(SimTethering::AdapterGuid(kTunnelLuid));
  EXPECT_FALSE(f.Start(nullptr));
  EXPECT_EQ(f.hotspot.HotspotStatus(), 3);
  EXPECT_EQ(f.hotspot.HotspotSsid(), "First");
  EXPECT_EQ(f.hotspot.HotspotPassphrase(), "first-pass");
  // The kept manager is still the one to stop.
  f.hotspot.StopHotspot();
  // Goes from 3 to 0 because a manager was kept; with none kept, a stop leaves 3 standing, as the
  // next test shows.
  EXPECT_EQ(f.hotspot.HotspotStatus(), 0);
}

// A stop acts on the manager kept by an earlier successful start. With none it makes no Windows
// call, logs nothing and leaves the status alone, be it 0 or 3.
TEST(StopHotspot, WithoutAKeptManagerNothingHappens) {
  Fixture never;
  never.hotspot.StopHotspot();
  EXPECT_EQ(never.hotspot.HotspotStatus(), 0);
  EXPECT_TRUE(never.sim().Calls().empty());

  Fixture failed;  // 3 stays 3
  // The fixture's tunnel has no profile yet, so this fails before a manager exists.
  EXPECT_FALSE(failed.Start(nullptr));
  failed.hotspot.StopHotspot();
  EXPECT_EQ(failed.hotspot.HotspotStatus(), 3);
  const auto calls = failed.sim().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 0);
  for (const auto& line : failed.LinesUpTo(
           "[orvanta/hotspot] start failed: no connection profile for the tunnel adapter "
           "(0x80070490)"))
    EXPECT_NE(line, "[orvanta/hotspot] hotspot off");

  // The next start shows 1, then 2.
  failed.AddTunnelProfile();
  std::vector<int32_t> seen;
  failed.sim().OnCall([&](const std::string&) { seen.push_back(failed.hotspot.HotspotStatus()); });
  EXPECT_TRUE(failed.Start(nullptr));
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(failed.hotspot.HotspotStatus(), 2);
}

// Stopping gives up the manager and reports status 0 even when Windows refuses or never finishes,
// so a disconnect is not held up for long.
TEST(StopHotspot, StopsTheKeptManagerWhateverTheStopDoes) {
  const std::vector<std::pair<const char*, std::optional<SimTetheringOutcome>>> stops = {
      {"the stop completes", std::nullopt},
      {"the stop call fails", SimTetheringOutcome{H(0x80004005), 0, 1, 0}},
      {"the stop never completes", SimTetheringOutcome{0, std::nullopt, 1, 0}},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    Fixture f;
    f.AddTunnelProfile();
    ASSERT_TRUE(f.Start(nullptr));
    EXPECT_EQ(f.sim().LiveManagers(), 1);
    if (stop) f.sim().QueueStop(*stop);
    const auto before = f.windows.ElapsedMs();
    f.hotspot.StopHotspot();
    EXPECT_EQ(f.hotspot.HotspotStatus(), 0);
    EXPECT_EQ(f.hotspot.HotspotSsid(), "");
    EXPECT_EQ(f.hotspot.HotspotPassphrase(), "");
    EXPECT_EQ(f.sim().LiveManagers(), 0) << "the manager reference is dropped";
    // With a scripted bad stop the simulated hotspot is still on although the status says 0: the
    // status tells what the program holds, not what Windows does.
    EXPECT_EQ(f.sim().HotspotOn(), stop.has_value());
    if (stop && !stop->finishes_after_ms) {
      // An ordinary stop is waited for 8 s, shorter than the 15 s allowed when a start has to stop
      // another hotspot first.
      EXPECT_EQ(f.windows.ElapsedMs() - before, 8000u);
    }
    EXPECT_TRUE(f.logs.WaitForLine("[orvanta/hotspot] hotspot off"));
    f.hotspot.StopHotspot();  // a second stop finds nothing kept
    const auto calls = f.sim().Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop"), 1);
  }
}

struct ConfigureCase {
  const char* name;
  std::function<void(Fixture&)> script;
  std::string error;
};

// Runs the failures through both entries: ConfigureAccessPoint hands the text to its caller, while
// ConfigureHotspot can only log it. Neither the status nor what Windows holds may change.
TEST(ConfigureAccessPoint, FailuresAndTheirTexts) {
  const std::vector<ConfigureCase> cases = {
      {"the apartment cannot be joined", [](Fixture& f) { f.sim().SetMtaResult(H(0x8001010E)); },
       "COM MTA unavailable"},
      {"network information unavailable",
       [](Fixture& f) { f.sim().SetNetworkInformationResult(H(0x80040154)); },
       "no tethering manager available 0x80040154"},
      {"tethering statics unavailable",
       [](Fixture& f) { f.sim().SetManagerStaticsResult(H(0x80040154)); },
       "no tethering manager available 0x80040154"},
      {"configuration object cannot be made",
       [](Fixture& f) { f.sim().SetAccessPointCreateResult(H(0x80040154)); },
       "could not create AP configuration 0x80040154"},
      {"values refused", [](Fixture& f) { f.sim().SetAccessPointWritesFail(true); },
       "AP configuration rejected the values"},
      {"configure call fails",
       [](Fixture& f) {
         // A queued outcome serves one configure call, which is why the script is run again before
         // the second entry is tried.
         f.sim().QueueConfigure({H(0x80070005), 0, 1, 0});
       },
       "configuration was not applied 0x80070005"},
      {"configure never completes",
       [](Fixture& f) {
         f.sim().QueueConfigure({0, std::nullopt, 1, 0});
       },
       "configuration was not applied 0x00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.script(f);
    std::string error;
    EXPECT_FALSE(f.hotspot.ConfigureAccessPoint("Orvanta Net", kSecret, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(f.sim().Ssid(), u"DESKTOP-SIM 4821") << "Windows keeps its values";
    EXPECT_EQ(f.hotspot.HotspotStatus(), 0) << "configuring never changes the status";
    c.script(f);  // once more for the worker's own try
    f.hotspot.ConfigureHotspot("Orvanta Net", kSecret);
    EXPECT_TRUE(f.logs.WaitForLine("[orvanta/hotspot] configure failed: " + c.error));
    for (const auto& line : f.logs.Lines()) {
      EXPECT_EQ(line.find(kSecret), std::string::npos);
    }
  }

  // No Internet connection profile at all.
  SimWindows windows;
  host_test::CapturingLog logs;
  // Built on a bare simulator, because the fixture brings an Internet profile, and that is what
  // configuring falls back on while the hotspot is off.
  HotspotSharing hotspot{windows, logs.log};
  std::string error;
  EXPECT_FALSE(hotspot.ConfigureAccessPoint("Orvanta Net", kSecret, &error));
  EXPECT_EQ(error, "no tethering manager available 0x80070490");
}

// With no kept manager, one is made from the Internet connection's profile, used and let go. The
// tunnel needs no profile for this, so the name can be set before it is up.
TEST(ConfigureAccessPoint, WhileOffConfiguresTheInternetProfilesManager) {
  Fixture f;
  EXPECT_TRUE(f.hotspot.ConfigureAccessPoint("Orvanta Net", kSecret, nullptr));
  EXPECT_EQ(f.sim().Ssid(), u"Orvanta Net");
  EXPECT_EQ(f.sim().Passphrase(), u"Zq8!passphrase-never-logged");
  EXPECT_EQ(f.hotspot.HotspotSsid(), "") << "reported only once a start reads them back";
  EXPECT_EQ(f.hotspot.HotspotPassphrase(), "");
  // The manager made for this one call must not be kept, or a later stop would take it for a
  // running hotspot.
  EXPECT_EQ(f.sim().LiveManagers(), 0);
  for (const auto& line :
       f.LinesUpTo("[orvanta/hotspot] access point reconfigured (ssid: Orvanta Net)"))
    EXPECT_EQ(line.find(kSecret), std::string::npos);

  // A later start reads back what was configured.
  f.AddTunnelProfile();
  EXPECT_TRUE(f.Start(nullptr));
  EXPECT_EQ(f.hotspot.HotspotSsid(), "Orvanta Net");
  EXPECT_EQ(f.hotspot.HotspotPassphrase(), kSecret);
}

// While the hotspot is on, the kept manager takes the new values and the reported texts follow at
// once, without a restart.
TEST(ConfigureAccessPoint, WhileOnUpdatesTheReportedTextsAtOnce) {
  Fixture f;
  f.AddTunnelProfile();
  ASSERT_TRUE(f.Start(nullptr));
  // Counts the managers made so far; an unchanged count after configuring shows that no second one
  // was created.
  const auto creates = [&] {
    const auto calls = f.sim().Calls();
    return std::count(calls.begin(), calls.end(), "create");
  };
  const auto before = creates();
  f.hotspot.ConfigureHotspot("Caf\xc3\xa9 Orvanta", kSecret);
  EXPECT_EQ(creates(), before) << "the kept manager is used";
  EXPECT_EQ(f.hotspot.HotspotSsid(), "Caf\xc3\xa9 Orvanta");
  EXPECT_EQ(f.hotspot.HotspotPassphrase(), kSecret);
  EXPECT_EQ(f.sim().Ssid(), u"Caf\u00e9 Orvanta");
  EXPECT_EQ(f.hotspot.HotspotStatus(), 2);
  for (const auto& line :
       f.LinesUpTo("[orvanta/hotspot] access point reconfigured (ssid: Caf\xc3\xa9 Orvanta)"))
    EXPECT_EQ(line.find(kSecret), std::string::npos);
}

// Limits: the name has 1 to 32 bytes of valid UTF-8, counted in bytes and not characters, and the
// passphrase 8 to 63 printable ASCII characters. A refusal comes before the apartment is joined or
// Windows is called.
TEST(ConfigureAccessPoint, NameAndPassphraseAreCheckedBeforeAnything) {
  const std::string e3 = "\xe2\x82\xac";  // a three-byte character
  std::string eleven_euros;
  // Eleven of the 3-byte characters make 33 bytes, one over the limit; the first ten, 30 bytes,
  // pass, and the first 2 bytes alone are a cut character.
  for (int i = 0; i < 11; ++i) eleven_euros += e3;
  const std::vector<std::tuple<const char*, std::string, std::string, std::string>> cases = {
      {"32-byte name", std::string(32, 'n'), "password", ""},
      {"33-byte name", std::string(33, 'n'), "password", "network name is longer than 32 bytes"},
      {"ten 3-byte characters", eleven_euros.substr(0, 30), "password", ""},
      {"eleven 3-byte characters (33 bytes)", eleven_euros, "password",
       "network name is longer than 32 bytes"},
      {"empty name", "", "password", "network name is empty"},
      {"a cut character", eleven_euros.substr(0, 2), "password", "network name is not valid UTF-8"},
      {"a stray continuation byte", "net\x80", "password", "network name is not valid UTF-8"},
      {"an overlong slash", "\xc0\xaf", "password", "network name is not valid UTF-8"},
      {"an encoded surrogate", "\xed\xa0\x80", "password", "network name is not valid UTF-8"},
      {"a replacement character", "\xef\xbf\xbd", "password", ""},
      {"7 characters", "net", "passwor", "passphrase must be 8 to 63 printable ASCII characters"},
      {"63 characters", "net", std::string(63, '~'), ""},
      {"64 characters", "net", std::string(64, 'p'),
       "passphrase must be 8 to 63 printable ASCII characters"},
      {"space inside", "net", "pass word", ""},
      {"a tab", "net", "pass\tword", "passphrase must be 8 to 63 printable ASCII characters"},
      {"not ASCII", "net", "pass" + e3 + "word",
       "passphrase must be 8 to 63 printable ASCII characters"},
      {"empty passphrase", "net", "", "passphrase must be 8 to 63 printable ASCII characters"},
  };
  for (const auto& [name, ssid, passphrase, refusal] : cases) {
    SCOPED_TRACE(name);
    Fixture f;
    std::string error;
    const bool applied = f.hotspot.ConfigureAccessPoint(ssid, passphrase, &error);
    // An empty refusal text in the table marks the values that must be accepted.
    EXPECT_EQ(applied, refusal.empty());
    if (applied) {
      EXPECT_EQ(f.sim().Passphrase(), host::Utf8ToUtf16(passphrase));
      continue;
    }
    EXPECT_EQ(error, refusal);
    EXPECT_TRUE(f.sim().Calls().empty()) << "nothing was touched";
    // Not even the apartment is joined for values that are refused.
    EXPECT_EQ(f.sim().MtaIncrements(), 0);
    EXPECT_EQ(f.sim().Ssid(), u"DESKTOP-SIM 4821");
    f.hotspot.ConfigureHotspot(ssid, passphrase);
    EXPECT_TRUE(f.logs.WaitForLine("[orvanta/hotspot] configure failed: " + refusal));
  }
}

// The connection a start belongs to, as the Xray engine reports it.
struct Connection {
  std::atomic<bool> running{true};
  // A number for the connection: a start remembers it and compares it once Windows has finished,
  // so a changed number means that another connection has taken over.
  std::atomic<std::uint64_t> generation{7};
  HotspotSharing::CurrentConnection Current() {
    return [this]() -> std::optional<std::uint64_t> {
      const std::uint64_t g = generation;
      // A connection that is not running has no number to give, whatever generation holds.
      if (!running) return std::nullopt;
      return g;
    };
  }
};

// The hotspot comes on after its connection has gone, and the stop sent by the disconnect found no
// manager to act on. So the start has to check the connection once more when it is done and undo
// itself.
TEST(StartHotspot, LateStartAfterItsConnectionEndedStopsAgain) {
  const std::vector<std::pair<const char*, std::function<void(Connection&)>>> endings = {
      {"disconnected",
       [](Connection& c) {
         ++c.generation;
         c.running = false;
       }},
      {"replaced by a new connection", [](Connection& c) { c.generation += 2; }},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.first);
    const auto& end = ending.second;
    Fixture f;
    Connection connection;
    f.hotspot.UseCurrentConnection(connection.Current());
    f.AddTunnelProfile();
    f.sim().QueueStart({0, 29000, 1, 0});  // slow, but within the wait
    // The disconnect arrives while Windows is still starting the hotspot; its stop finds
    // nothing kept yet.
    f.sim().OnCall([&](const std::string& call) {
      // The ending and the stop run to their end in the middle of the start's own Windows call, so
      // a lock that StopHotspot needs cannot be held across that call.
      if (call == "start") {
        end(connection);
        f.hotspot.StopHotspot();
      }
    });
    std::string error;
    EXPECT_FALSE(f.Start(&error));
    EXPECT_EQ(error, "the tunnel connection ended while the hotspot started");
    // The status is 0 and not 3: a start undone because its connection ended is not shown as a
    // failed hotspot.
    EXPECT_EQ(f.hotspot.HotspotStatus(), 0);
    EXPECT_FALSE(f.sim().HotspotOn());
    EXPECT_EQ(f.sim().LiveManagers(), 0);
    EXPECT_EQ(f.hotspot.HotspotSsid(), "");
    EXPECT_EQ(f.hotspot.HotspotPassphrase(), "");
    EXPECT_TRUE(f.logs.WaitForLine(
        "[orvanta/hotspot] the tunnel connection ended while the hotspot started; stopping it"));
    EXPECT_TRUE(f.logs.WaitForLine("[orvanta/hotspot] hotspot off"));
  }

  Fixture f;  // the same connection still runs: the hotspot stays on
  Connection connection;
  f.hotspot.UseCurrentConnection(connection.Current());
  f.AddTunnelProfile();
  EXPECT_TRUE(f.Start(nullptr));
  EXPECT_EQ(f.hotspot.HotspotStatus(), 2);
  EXPECT_TRUE(f.sim().HotspotOn());

  Fixture idle;  // no connection at all when the start began
  Connection none;
  none.running = false;
  // Once a source is set, an empty answer means no tunnel, and the start is refused. Fixtures that
  // set no source, as in the tests above, start without this check.
  idle.hotspot.UseCurrentConnection(none.Current());
  idle.AddTunnelProfile();
  EXPECT_FALSE(idle.Start(nullptr));
  EXPECT_FALSE(idle.sim().HotspotOn());
  EXPECT_EQ(idle.hotspot.HotspotStatus(), 0);
}

// StartHotspotFor is told which connection it serves. Asking for the current one at its beginning
// would yield 9, the replacement, and the hotspot would stay on for a request that belonged to 7.
TEST(StartHotspot, OnBehalfOfAConnectionAlreadyReplacedStopsAgain) {
  Fixture f;
  Connection connection;
  connection.generation = 9;  // a reconnect came before the start began
  f.hotspot.UseCurrentConnection(connection.Current());
  f.AddTunnelProfile();
  EXPECT_FALSE(f.hotspot.StartHotspotFor("Orvanta", 7, nullptr));
  EXPECT_FALSE(f.sim().HotspotOn());
  EXPECT_EQ(f.hotspot.HotspotStatus(), 0);
  EXPECT_EQ(f.sim().LiveManagers(), 0);

  // The same call with the number that is current succeeds, so the earlier refusal leaves nothing
  // behind that blocks a start.
  EXPECT_TRUE(f.hotspot.StartHotspotFor("Orvanta", 9, nullptr));
  EXPECT_TRUE(f.sim().HotspotOn());
  EXPECT_EQ(f.hotspot.HotspotStatus(), 2);
}

}  // namespace
