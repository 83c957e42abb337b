/*
 * Checks the small helpers for texts and device facts, mostly as tables of input and exact output.
 * Text helpers cover enum names, protocol names, host names, numbers and dates in each language,
 * and colours. Device helpers take a UtilServices whose functions the tests replace, so product
 * names, network interfaces and failures are supplied without asking the real system.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/core/utils/color_text.h"
#include "app/core/utils/date_text.h"
#include "app/core/utils/debug_switch.h"
#include "app/core/utils/device_name.h"
#include "app/core/utils/host_validation.h"
#include "app/core/utils/languages.h"
#include "app/core/utils/local_ip.h"
#include "app/core/utils/number_text.h"
#include "app/core/utils/optional_text.h"
#include "app/core/utils/protocol_selection.h"
#include "app/core/utils/request_status.h"

namespace app {
namespace {

TEST(Enums, TextForms) {
  EXPECT_EQ(toText(ReqStatus::SUCCESS), "ReqStatus.SUCCESS");
  EXPECT_EQ(name(ProtocolType::amneziawg_protocol), "amneziawg_protocol");
  EXPECT_EQ(name(InterfaceAdapterMode::PROXY), "PROXY");
  EXPECT_TRUE(isLoadingOrConnected(ReqStatus::LOADING));
  EXPECT_TRUE(isLoadingOrConnected(ReqStatus::SUCCESS));
  EXPECT_FALSE(isLoadingOrConnected(ReqStatus::FAILED));
  EXPECT_FALSE(isLoadingOrConnected(ReqStatus::INITIAL));
}

TEST(ProtocolTexts, ExactMapping) {
  // Several texts share one type: two older-looking WireGuard spellings map to amneziawg_protocol
  // and cloak_protocol maps to openvpn_protocol. Matching is case-sensitive, and an empty or null
  // text gives unknown.
  const std::pair<std::optional<std::string>, ProtocolType> cases[] = {
      {"v2ray_protocol", ProtocolType::v2ray_protocol},
      {"amneziawg_protocol", ProtocolType::amneziawg_protocol},
      {"awg_protocol", ProtocolType::amneziawg_protocol},
      {"wireguard_protocol", ProtocolType::amneziawg_protocol},
      {"openvpn_protocol", ProtocolType::openvpn_protocol},
      {"cloak_protocol", ProtocolType::openvpn_protocol},
      {"V2RAY_PROTOCOL", ProtocolType::unknown},
      {"", ProtocolType::unknown},
      {std::nullopt, ProtocolType::unknown},
  };
  for (const auto& [text, type] : cases)
    EXPECT_EQ(selectedProtocolType(text), type) << text.value_or("null");
}

TEST(HostNames, Validation) {
  const std::string label63(63, 'a');
  // Three labels of 63, three dots and one label of 61 make 189 + 3 + 61 = 253, the longest name
  // accepted. One more character leaves each label within 63, so that case fails on total length
  // alone.
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  ASSERT_EQ(name253.size(), 253u);
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {name253, true},
      {name253 + "c", false},
      {std::string(64, 'a') + ".com", false},
      {label63 + ".com", true},
      {"localhost.", true},
      {".", false},
      {"", false},
      {std::nullopt, false},
      {"-bad.com", false},
      {"bad-.com", false},
      {"a-b.example.test", true},
      {"a..b", false},
      {"under_score.com", false},
      {" example.com ", true},
      {"::1", true},
      {"192.168.1.20", true},
      {"2001:db8::1", true},
      {"exa mple.com", false},
  };
  // One trailing dot and spaces around the name are accepted, but a dot alone, an empty label, an
  // inner space or a hyphen at either end of a label is not.
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(isValidHostNameOrIP(text), valid) << '"' << text.value_or("null") << '"';
  }
}

TEST(DisplayTexts, ShowDoubleAndDigits) {
  // Only a final ".0" after a single point is cut: "7.00" and "12.0.3" stay whole, and ".0" leaves
  // nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"7.0", "7"}, {"7.00", "7.00"}, {"7.5", "7.5"}, {"7", "7"}, {"12.0.3", "12.0.3"}, {".0", ""}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(showDouble(in), out) << in;
  }

  // Persian digits are the byte DB followed by B0 plus the digit, so 2 is DB B2. Only digits
  // change here; the point stays Latin, unlike in localNumber below.
  EXPECT_EQ(toSpecificLanguage("v2.7 (10 GB)", "fa"), "v\xDB\xB2.\xDB\xB7 (\xDB\xB1\xDB\xB0 GB)");
  EXPECT_EQ(toSpecificLanguage("\xDB\xB1\xDB\xB2\xDB\xB3 abc", "en"), "123 abc");
  // This helper leaves Latin digits as they are for Arabic, where localNumber would change them.
  EXPECT_EQ(toSpecificLanguage("123", "ar"), "123");
}

TEST(DisplayTexts, NumbersAsTheLanguageWritesThem) {
  const struct {
    const char* in;
    const char* language;
    const char* out;
  } cases[] = {
      {"36.25", "fa", "۳۶٫۲۵"},
      {"36.25", "ar", "٣٦٫٢٥"},
      {"36.25", "en", "36.25"},
      {"0%", "fa", "۰٪"},
      {"0%", "ar", "٠٪"},
      {"0%", "tr", "0%"},
      {"12:00:41", "fa", "۱۲:۰۰:۴۱"},
      // A point that is no decimal separator stays: a sentence's full stop, a lone point.
      {"left 5. Of 50.", "fa", "left ۵. Of ۵۰."},
      {".5", "fa", ".۵"},
      // Back to Latin in the other languages, whichever digits came in.
      {"۳۶٫۲۵٪", "es", "36.25%"},
      {"٣٦٫٢٥", "zh", "36.25"},
      {"٣٦٫٢٥", "fa", "۳۶٫۲۵"},
      {"", "fa", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(localNumber(c.in, c.language), c.out) << c.in << " " << c.language;
}

// Any decimal figure or percentage, written in Persian or Arabic, holds no Latin digit, point or
// percent sign, and comes back as it was when written in English.
TEST(DisplayTexts, LocalNumbersComeBackWhole) {
  // A fixed seed gives the same figures on every run, so a failure can be repeated.
  std::mt19937 random(20251218);
  for (int i = 0; i < 2000; ++i) {
    std::string figure = std::to_string(random() % 100000);
    if (random() % 2) figure += "." + std::to_string(random() % 1000);
    if (random() % 3 == 0) figure += "%";
    for (const char* language : {"fa", "ar"}) {
      const std::string local = localNumber(figure, language);
      // The search goes byte by byte, which is sound because no byte of a multi-byte UTF-8
      // character equals an ASCII one.
      EXPECT_EQ(local.find_first_of("0123456789.%"), std::string::npos)
          << figure << " " << language;
      EXPECT_EQ(localNumber(local, "en"), figure) << language;
    }
  }
}

TEST(DisplayTexts, DateTexts) {
  // 21 March 2025 is the first day of 1404, so a slip of one day in the conversion would show in
  // day, month and year at once.
  DateTime d{2025, 3, 21, 9, 5, 0, 0, 0, true};
  // Minutes always take two digits, in each language's digits.
  const DateTime ten{2025, 3, 21, 10, 0, 0, 0, 0, true};
  const std::pair<const char*, const char*> tenOClock[] = {
      {"en", "2025/3/21 - 10:00"},
      {"tr", "2025/3/21 - 10:00"},
      {"es", "2025/3/21 - 10:00"},
      {"zh", "2025/3/21 - 10:00"},
      {"ar", "2025/3/21 - 10:00"},
      // 10:00 - 1404/1/1 in Persian digits.
      {"fa",
       "\xDB\xB1\xDB\xB0:\xDB\xB0\xDB\xB0 - \xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB4/\xDB\xB1/\xDB\xB1"}};
  for (const auto& [language, text] : tenOClock)
    EXPECT_EQ(dateTo_yyyy_m_d_h_m(ten, language), text) << language;
  // The hour is not padded but the minutes are: 9:05, not 09:05 or 9:5. Persian puts the time
  // before the date, the other languages after it.
  EXPECT_EQ(dateTo_yyyy_m_d_h_m(d, "en"), "2025/3/21 - 9:05");
  EXPECT_EQ(dateTo_yyyy_m_d(d, "tr"), "2025/3/21");
  // 1404/1/1 in Persian digits.
  EXPECT_EQ(dateTo_yyyy_m_d(d, "fa"), "\xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB4/\xDB\xB1/\xDB\xB1");
  EXPECT_EQ(dateTo_yyyy_m_d_h_m(d, "fa"),
            "\xDB\xB9:\xDB\xB0\xDB\xB5 - \xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB4/\xDB\xB1/\xDB\xB1");
  // Alpha comes first, in lower case and without a leading #; an absent colour gives an absent
  // text.
  EXPECT_EQ(colorToHexString(std::optional<Argb>(0xFFFF0000u)), "ffff0000");
  EXPECT_FALSE(colorToHexString(std::optional<Argb>()));
}

TEST(DeviceFacts, WindowsName) {
  UtilServices services;
  // A name of another system gives an empty text, while a missing name gives plain "Windows".
  // Known versions lose their edition or service pack.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Windows 11 Version 23H2", "Windows 11"},
      {"Windows 10 Pro", "Windows 10"},
      {"Windows 8.1", "Windows 8.1"},
      {"Windows 7 SP1", "Windows 7"},
      {"Windows Vista", "Windows Vista"},
      {"Debian GNU/Linux 12", ""},
      {std::nullopt, "Windows"}};
  for (const auto& [product, name] : cases) {
    // C++17 lambdas cannot capture a structured binding by name, so the value is copied into p.
    services.windowsProductName = [p = product] { return p; };
    EXPECT_EQ(getDeviceName(services), name);
  }
  // A reader that throws must count as one that found no name, not pass its exception on.
  services.windowsProductName = []() -> std::optional<std::string> {
    throw std::runtime_error("x");
  };
  EXPECT_EQ(getDeviceName(services), "Windows");
  services.windowsProductName = [] { return std::optional<std::string>("Windows 8.1 Pro"); };
  EXPECT_TRUE(checkWindowsIsOlderThan10(services));
  services.windowsProductName = [] { return std::optional<std::string>("Windows 10"); };
  EXPECT_FALSE(checkWindowsIsOlderThan10(services));
}

TEST(DeviceFacts, LocalAddress) {
  UtilServices services;
  auto interfaces = [&](std::vector<NetworkInterfaceInfo> list) {
    // The list is captured by copy, since the parameter is gone by the time the service is called.
    services.networkInterfaces = [list] { return list; };
  };
  interfaces({{"lo", {}}});
  EXPECT_EQ(getDeviceLocalIp(services), "127.0.0.1");
  // docker0 is passed over though it comes first, eth0 gives the first of its two addresses, and
  // wlan has none to offer.
  interfaces({{"docker0", {QHostAddress("172.17.0.1")}},
              {"eth0", {QHostAddress("192.168.1.20"), QHostAddress("192.168.1.21")}},
              {"wlan", {}}});
  EXPECT_EQ(getDeviceLocalIp(services), "192.168.1.20");
  // wlan0 is chosen over eth0 although it is listed second.
  interfaces({{"eth0", {QHostAddress("10.0.0.5")}}, {"wlan0", {QHostAddress("10.0.0.9")}}});
  EXPECT_EQ(getDeviceLocalIp(services), "10.0.0.9");
  interfaces({{"Ethernet 2", {QHostAddress("2001:db8::5")}}});
  EXPECT_EQ(getDeviceLocalIp(services), "2001:db8::5");
  services.networkInterfaces = []() -> std::vector<NetworkInterfaceInfo> {
    throw std::runtime_error("no list");
  };
  // With no usable address, or when listing the interfaces throws, the loopback address is the
  // answer.
  EXPECT_EQ(getDeviceLocalIp(services), "127.0.0.1");
}

TEST(Languages, LocaleAndDirection) {
  EXPECT_EQ(lngToLocale("zh"), "zh");
  // A language outside the supported ones falls back to English.
  EXPECT_EQ(lngToLocale("de"), "en");
  EXPECT_TRUE(isLanguageRTL("fa"));
  EXPECT_TRUE(isLanguageRTL("ar"));
  EXPECT_FALSE(isLanguageRTL("en"));
  EXPECT_FALSE(isDebugApi());
  EXPECT_TRUE(isNullOrEmpty(std::nullopt));
  EXPECT_TRUE(isNullOrEmpty(std::string()));
  EXPECT_FALSE(isNullOrEmpty(std::string("x")));
}

}  // namespace
}  // namespace app
