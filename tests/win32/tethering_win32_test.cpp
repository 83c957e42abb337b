// The real tethering layer: the hand-declared interface IIDs, the Windows Runtime string
// reading, the one CoIncrementMTAUsage, and a start against a real adapter where a network
// namespace provides one. Wine does not implement the tethering classes: those parts skip
// there, or check that the failure is reported and nothing hangs.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <winstring.h>
// clang-format on

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/hotspot/hotspot_sharing.h"
#include "host/hotspot/hresult_text.h"
#include "host/platform/win32/win32_platform.h"
#include "host/platform/win32/win32_tethering.h"
#include "host/platform/win32/winrt_tethering_abi.h"
#include "host/text.h"
#include "tests/host/capturing_log.h"
#include "tests/win32/netns_marker.h"
#include "tests/win32/under_wine.h"

namespace {

namespace abi = host::platform::win32::abi;
using host::platform::HResult;

// Gives lower-case hex without braces, so callers that need braces add their own. The text takes
// 36 characters and a terminator, which fits the 40-byte buffer. The first two bytes of Data4 form
// the fourth group and the other six the last one.
std::string GuidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

// Each BCrypt call returns 0 on success. The checks are EXPECTs because a function that returns a
// value cannot use ASSERT. The const_cast is needed since BCryptHashData takes a non-const pointer
// for its input.
std::vector<unsigned char> Sha1(const std::vector<unsigned char>& data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<unsigned char> digest(20);
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0), 0);
  EXPECT_EQ(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(BCryptHashData(hash, const_cast<unsigned char*>(data.data()),
                           static_cast<ULONG>(data.size()), 0),
            0);
  EXPECT_EQ(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0), 0);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

// The Windows Runtime rule: a version-5 UUID of the signature in the namespace
// 11F47AD5-7B73-42C0-ABAE-878B1E16ADEE.
std::string ParameterisedIid(const std::string& signature) {
  // The namespace goes in as the bytes read in its printed form, 11 F4 7A D5 and so on. Copying a
  // GUID struct from memory would put Data1 to Data3 in little-endian order and change every hash.
  std::vector<unsigned char> data = {0x11, 0xF4, 0x7A, 0xD5, 0x7B, 0x73, 0x42, 0xC0,
                                     0xAB, 0xAE, 0x87, 0x8B, 0x1E, 0x16, 0xAD, 0xEE};
  data.insert(data.end(), signature.begin(), signature.end());
  std::vector<unsigned char> h = Sha1(data);
  // The high four bits become the version, 5, and the next line sets the top two bits of byte 8 to
  // binary 10, the variant. In the first known answer this shows as the 5 of 509d and the 9 of
  // 9be1.
  h[6] = static_cast<unsigned char>((h[6] & 0x0F) | 0x50);
  h[8] = static_cast<unsigned char>((h[8] & 0x3F) | 0x80);
  GUID guid{};
  // The hash is read as big-endian, so the printed text shows its bytes in order: cd b5 ef b3
  // becomes Data1 0xcdb5efb3. The cast keeps a first byte of 0x80 or more from being shifted into
  // the sign bit of an int.
  guid.Data1 = (static_cast<unsigned long>(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
  guid.Data2 = static_cast<unsigned short>((h[4] << 8) | h[5]);
  guid.Data3 = static_cast<unsigned short>((h[6] << 8) | h[7]);
  // Only 16 of the 20 hash bytes are used; the last four are dropped.
  for (int i = 0; i < 8; ++i) guid.Data4[i] = h[8 + i];
  return GuidText(guid);
}

// Builds the signature of a generic interface with one argument, such as pinterface({...};b1) for
// a Boolean. The argument may itself be a nested signature from RuntimeClass.
std::string Instance(const GUID& generic, const std::string& argument) {
  return "pinterface({" + GuidText(generic) + "};" + argument + ")";
}

// A class is described by its full name and the IID of its default interface, so a wrong digit in
// either changes the IID derived from it.
std::string RuntimeClass(const char* name, const GUID& default_interface) {
  return std::string("rc(") + name + ";{" + GuidText(default_interface) + "})";
}

// The published IIDs come first and prove the helpers above. Only then are the helpers used to
// check the hand-declared IIDs.
TEST(TetheringWin32, ParameterisedIidsFollowTheSignatureRule) {
  // Known answers: IAsyncOperation<Boolean> and IVectorView<String>.
  EXPECT_EQ(ParameterisedIid(Instance(abi::kIidAsyncOperationGeneric, "b1")),
            "cdb5efb3-5788-509d-9be1-71ccb8a3362a");
  EXPECT_EQ(ParameterisedIid(Instance(abi::kIidVectorViewGeneric, "string")),
            "2f13c006-a03a-5f69-b090-75a43e33423e");

  // This ties three declared values together: the generic IID, the IID of the result class and the
  // IID of the finished operation. A typing error in one of them breaks the equality.
  EXPECT_EQ(ParameterisedIid(Instance(
                abi::kIidAsyncOperationGeneric,
                RuntimeClass(
                    "Windows.Networking.NetworkOperators.NetworkOperatorTetheringOperationResult",
                    abi::kIidTetheringOperationResult))),
            GuidText(abi::kIidTetheringResultOperation));
  EXPECT_EQ(
      ParameterisedIid(Instance(abi::kIidVectorViewGeneric,
                                RuntimeClass("Windows.Networking.Connectivity.ConnectionProfile",
                                             abi::kIidConnectionProfile))),
      GuidText(abi::kIidConnectionProfileView));
}

TEST(TetheringWin32, RuntimeStringsAreReadWholeAndLeniently) {
  // A null HSTRING is the Windows Runtime's form of the empty string, not an error.
  EXPECT_EQ(host::platform::win32::HstringText(nullptr), u"");
  const std::u16string samples[] = {
      u"Orvanta Net",
      std::u16string{u'N', u'e', u't', 0xD800},  // an unpaired surrogate
      std::u16string{u'a', 0, u'b'},             // an embedded zero
      u"\u0641\u0627\u0631\u0633\u06cc \U0001F600",
  };
  for (const auto& sample : samples) {
    HSTRING text = nullptr;
    // The length is passed explicitly, so the sample with an embedded zero goes in with all three
    // units. A reader that stopped at the zero would return only the first.
    ASSERT_EQ(WindowsCreateString(reinterpret_cast<const wchar_t*>(sample.data()),
                                  static_cast<UINT32>(sample.size()), &text),
              S_OK);
    EXPECT_EQ(host::platform::win32::HstringText(text), sample);
    WindowsDeleteString(text);
  }
  HSTRING lone = nullptr;
  // The length 4 leaves out the closing zero. The text keeps its lone 0xD800 as an HSTRING, and
  // only the step to UTF-8 turns it into U+FFFD, the bytes EF BF BD.
  const wchar_t units[] = {L'N', L'e', L't', 0xD800, 0};
  ASSERT_EQ(WindowsCreateString(units, 4, &lone), S_OK);
  EXPECT_EQ(host::Utf16ToUtf8(std::u16string_view(host::platform::win32::HstringText(lone))),
            "Net\xef\xbf\xbd");
  WindowsDeleteString(lone);
}

// The real layer, counting the apartment joins.
class CountingTethering : public host::platform::TetheringApi {
 public:
  // Counts the call, then passes it on and keeps the real result, so the test can check both how
  // often it was made and how it ended.
  HResult IncrementMtaUsage() override {
    ++mta_calls;
    last_mta = real.IncrementMtaUsage();
    return last_mta;
  }
  // This and the calls below go straight to the real layer, so the counting does not alter what
  // the hotspot code sees.
  std::optional<host::platform::Guid> InterfaceGuidFromLuid(std::uint64_t luid) override {
    return real.InterfaceGuidFromLuid(luid);
  }
  HResult ConnectionProfiles(
      std::vector<std::unique_ptr<host::platform::ConnectionProfile>>* profiles) override {
    return real.ConnectionProfiles(profiles);
  }
  HResult InternetConnectionProfile(
      std::unique_ptr<host::platform::ConnectionProfile>* profile) override {
    return real.InternetConnectionProfile(profile);
  }
  HResult ManagerStatics(
      std::unique_ptr<host::platform::TetheringManagerStatics>* statics) override {
    return real.ManagerStatics(statics);
  }
  HResult CreateAccessPointConfiguration(
      std::unique_ptr<host::platform::AccessPointConfiguration>* configuration) override {
    return real.CreateAccessPointConfiguration(configuration);
  }

  host::platform::Win32Tethering real;
  std::atomic<int> mta_calls{0};
  // The start value 1 is S_FALSE, which is a success code, so a check of last_mta means something
  // only together with the check that mta_calls is 1.
  std::atomic<HResult> last_mta{1};
};

// Replaces only the tethering layer; the other platform calls stay those of Win32Platform.
class TestPlatform : public host::platform::Win32Platform {
 public:
  host::platform::TetheringApi& Tethering() override { return tethering; }
  CountingTethering tethering;
};

TEST(TetheringWin32, TheApartmentIsJoinedOnceAndFailuresAreReported) {
  // The platform and the log are declared before the hotspot, so they are destroyed after it.
  TestPlatform windows;
  host_test::CapturingLog logs;
  host::HotspotSharing hotspot(windows, logs.log);
  std::string first, second;
  const bool applied = hotspot.ConfigureAccessPoint("Orvanta Net", "password-1", &first);
  // The second call is there for the count: with one join per call, mta_calls would be 2.
  hotspot.ConfigureAccessPoint("Orvanta Net", "password-1", &second);
  EXPECT_EQ(windows.tethering.mta_calls, 1);
  EXPECT_TRUE(host::platform::Succeeded(windows.tethering.last_mta))
      << host::HresultText(windows.tethering.last_mta);
  EXPECT_NE(first, "COM MTA unavailable");
  if (UnderWine()) {
    EXPECT_FALSE(applied);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The digits after 0x8 are left open, as failing HRESULTs have the top bit set but the exact
    // code may vary.
    EXPECT_EQ(first.rfind("no tethering manager available 0x8", 0), 0u) << first;
    EXPECT_EQ(second, first);
  }
}

TEST(TetheringWin32, TetheringClassesAnswer) {
  host::platform::Win32Tethering tethering;
  std::unique_ptr<host::platform::TetheringManagerStatics> statics;
  const HResult result = tethering.ManagerStatics(&statics);
  if (UnderWine()) {
    EXPECT_FALSE(host::platform::Succeeded(result));
    GTEST_SKIP() << "wine does not implement Windows Runtime tethering (activation gives "
                 << host::HresultText(result) << ")";
  }
  EXPECT_TRUE(host::platform::Succeeded(result)) << host::HresultText(result);
  std::vector<std::unique_ptr<host::platform::ConnectionProfile>> profiles;
  EXPECT_TRUE(host::platform::Succeeded(tethering.ConnectionProfiles(&profiles)));
  std::unique_ptr<host::platform::AccessPointConfiguration> configuration;
  // An ASSERT, because the lines below use the configuration through its pointer.
  ASSERT_TRUE(host::platform::Succeeded(tethering.CreateAccessPointConfiguration(&configuration)));
  EXPECT_TRUE(configuration->SetSsid(u"Orvanta Net"));
  EXPECT_EQ(configuration->Ssid(), u"Orvanta Net");
}

// Run by run_in_netns.sh, which adds an interface named "Orvanta" when told.
TEST(TetheringWin32Netns, StartPassesTheAdapterLookupAndEndsInTheTetheringError) {
  const char* folder = std::getenv("ORVANTA_NETNS_MARKER");
  if (!folder) GTEST_SKIP() << "run by run_in_netns.sh, which provides the adapter";
  host_test::NetnsMarker marker(folder);
  TestPlatform windows;
  // Written before the polling starts, so the runner can see that the test has begun and is
  // waiting for the adapter.
  marker.Write("waiting");
  bool present = false;
  // Up to 100 tries with 100 ms between them, so the wait lasts about ten seconds before the test
  // gives up.
  for (int i = 0; i < 100 && !present; ++i) {
    present = windows.InterfaceLuidFromAlias(u"Orvanta").has_value();
    if (!present) Sleep(100);
  }
  ASSERT_TRUE(present) << "the runner adds the adapter";

  host_test::CapturingLog logs;
  host::HotspotSharing hotspot(windows, logs.log);
  std::string error;
  const auto start = GetTickCount64();
  const bool started = hotspot.StartHotspot("Orvanta", &error);
  const auto spent = GetTickCount64() - start;
  marker.Write("counted");  // lets the runner finish
  // The skip comes after the marker is written, so the runner is released on real Windows too.
  if (!UnderWine()) GTEST_SKIP() << "only wine's answer is known here: " << error;
  EXPECT_FALSE(started);
  EXPECT_EQ(hotspot.HotspotStatus(), 3);
  // Each of these errors would mean that the start ended at the apartment join or the adapter
  // lookup, before it reached the tethering calls this test is about.
  for (const char* before_the_lookup :
       {"COM MTA unavailable", "tunnel adapter not found", "tunnel adapter has no GUID"})
    EXPECT_NE(error, before_the_lookup);
  // Two endings are accepted, each as a prefix followed by a failing code. Both lie beyond the
  // adapter lookup.
  EXPECT_TRUE(error.rfind("no connection profile for the tunnel adapter (0x8", 0) == 0 ||
              error.rfind("tethering API unavailable 0x8", 0) == 0)
      << error;
  EXPECT_LT(spent, 60000u) << "bounded waits only";
  // The logged line must carry the same text as the error handed back to the caller.
  EXPECT_TRUE(logs.WaitForLine("[orvanta/hotspot] start failed: " + error));
}

}  // namespace
