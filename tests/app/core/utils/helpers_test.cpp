#include <gtest/gtest.h>

#include "app/core/constant/enums.h"
#include "app/core/utils/common_util.h"
#include "app/core/utils/exts.h"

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
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(isValidHostNameOrIP(text), valid) << '"' << text.value_or("null") << '"';
  }
}

TEST(DisplayTexts, ServerNameShortening) {
  EXPECT_EQ(makeVpnServiceForShowWith25Length("Frankfurt 2 :premium"), "Frankfurt 2 :premium");
  EXPECT_EQ(makeVpnServiceForShowWith25Length("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"),
            "ABCDEFGHIJKLMNOPQRSTUVWXY...");
  EXPECT_EQ(makeVpnServiceForShowWith25Length("A very long server name :vip in Frankfurt"),
            "A very long server name i...");
  // A character outside the BMP at the cut is kept whole or not at all.
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  EXPECT_EQ(makeVpnServiceForShowWith25Length(std::string(24, 'x') + emoji + "tail"),
            std::string(24, 'x') + "...");
  EXPECT_EQ(makeVpnServiceForShowWith25Length(std::string(23, 'x') + emoji + "tail"),
            std::string(23, 'x') + emoji + "...");
}

TEST(DisplayTexts, ShowDoubleAndDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"7.0", "7"}, {"7.00", "7.00"}, {"7.5", "7.5"}, {"7", "7"}, {"12.0.3", "12.0.3"}, {".0", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(showDouble(in), out) << in;

  EXPECT_EQ(toSpecificLanguage("v2.7 (10 GB)", "fa"), "v\xDB\xB2.\xDB\xB7 (\xDB\xB1\xDB\xB0 GB)");
  EXPECT_EQ(toSpecificLanguage("\xDB\xB1\xDB\xB2\xDB\xB3 abc", "en"), "123 abc");
  EXPECT_EQ(toSpecificLanguage("123", "ar"), "123");
}

TEST(DisplayTexts, CreditColourAndTestingText) {
  const auto green = std::make_pair(0xFF3CA55Cu, 0xFF70AC33u);
  const auto orange = std::make_pair(0xFFF8733Au, 0xFFFFC500u);
  const auto red = std::make_pair(0xFFF42A26u, 0xFFF37F7Eu);
  const std::pair<double, std::pair<Argb, Argb>> colours[] = {
      {100, green}, {70, green}, {69.9, orange}, {20, orange},         {19.9, red},
      {0.1, red},   {0, green},  {-5, green},    {std::nan(""), green}};
  for (const auto& [p, pair] : colours) EXPECT_EQ(getCreditColor(p), pair) << p;

  UtilServices services;
  const std::pair<double, const char*> texts[] = {
      {0, "connectionTestingDes1"},    {0.1, "connectionTestingDes1"},
      {0.11, "connectionTestingDes2"}, {0.25, "connectionTestingDes2"},
      {0.5, "connectionTestingDes3"},  {0.8, "connectionTestingDes4"},
      {1, "connectionTestingDes5"},    {1.2, "connectionTestingDes1"}};
  for (const auto& [p, key] : texts) EXPECT_EQ(connectionTestingDes(p, services), key) << p;
}

TEST(DisplayTexts, DateTexts) {
  DateTime d{2025, 3, 21, 9, 5, 0, 0, 0, true};
  EXPECT_EQ(dateTo_yyyy_m_d_h_m(d, "en"), "2025/3/21 - 9:5");
  EXPECT_EQ(dateTo_yyyy_m_d(d, "tr"), "2025/3/21");
  // 1404/1/1 in Persian digits.
  EXPECT_EQ(dateTo_yyyy_m_d(d, "fa"), "\xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB4/\xDB\xB1/\xDB\xB1");
  EXPECT_EQ(dateTo_yyyy_m_d_h_m(d, "fa"),
            "\xDB\xB9:\xDB\xB5 - \xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB4/\xDB\xB1/\xDB\xB1");
  EXPECT_EQ(colorToHexString(std::optional<Argb>(0xFFFF0000u)), "ffff0000");
  EXPECT_FALSE(colorToHexString(std::optional<Argb>()));
}

TEST(DeviceFacts, WindowsName) {
  UtilServices services;
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Windows 11 Version 23H2", "Windows 11"},
      {"Windows 10 Pro", "Windows 10"},
      {"Windows 8.1", "Windows 8.1"},
      {"Windows 7 SP1", "Windows 7"},
      {"Windows Vista", "Windows Vista"},
      {"Debian GNU/Linux 12", ""},
      {std::nullopt, "Windows"}};
  for (const auto& [product, name] : cases) {
    services.windowsProductName = [p = product] { return p; };
    EXPECT_EQ(getDeviceName(services), name);
  }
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
    services.networkInterfaces = [list] { return list; };
  };
  interfaces({{"lo", {}}});
  EXPECT_EQ(getDeviceLocalIp(services), "127.0.0.1");
  interfaces({{"docker0", {QHostAddress("172.17.0.1")}},
              {"eth0", {QHostAddress("192.168.1.20"), QHostAddress("192.168.1.21")}},
              {"wlan", {}}});
  EXPECT_EQ(getDeviceLocalIp(services), "192.168.1.20");
  interfaces({{"eth0", {QHostAddress("10.0.0.5")}}, {"wlan0", {QHostAddress("10.0.0.9")}}});
  EXPECT_EQ(getDeviceLocalIp(services), "10.0.0.9");
  interfaces({{"Ethernet 2", {QHostAddress("2001:db8::5")}}});
  EXPECT_EQ(getDeviceLocalIp(services), "2001:db8::5");
  services.networkInterfaces = []() -> std::vector<NetworkInterfaceInfo> {
    throw std::runtime_error("no list");
  };
  EXPECT_EQ(getDeviceLocalIp(services), "127.0.0.1");
}

TEST(DeviceFacts, OsImage) {
  EXPECT_EQ(getOSImage("MacBook", "macOS 14"), "assets/images/macos.png");
  EXPECT_EQ(getOSImage("Linux box", "Windows"), "assets/images/linux.png");
  EXPECT_EQ(getOSImage("my pc", "Windows 11"), "assets/images/windows.png");
  EXPECT_EQ(getOSImage(std::nullopt, "iOS 17"), "assets/images/ios.png");
  EXPECT_EQ(getOSImage(std::nullopt, std::nullopt), "assets/images/android.png");
  EXPECT_EQ(getOSImage("windows-ios-bridge", "macos"), "assets/images/macos.png");
}

TEST(Languages, LocaleAndDirection) {
  EXPECT_EQ(lngToLocale("zh"), "zh");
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
