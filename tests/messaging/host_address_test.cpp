// How both sides read a host text: as the resolver will. The forms come from inet_aton's rules
// and from what Windows' resolver takes; where the C library's own inet_aton is at hand it is the
// independent judge of every numeric spelling the generator makes.
#include "messaging/host_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#if __has_include(<arpa/inet.h>)
#include <arpa/inet.h>
#define ORVANTA_HAVE_INET_ATON 1
#endif

namespace {

using namespace messaging::host_address;

struct Form {
  const char* text;
  bool thisMachine;
  bool privateOrLocal;
  bool domainName;
};

TEST(HostAddress, EachFormIsJudgedAsTheResolverReadsIt) {
  const Form forms[] = {
      // Loopback and unspecified, in every inet_aton spelling and with a trailing dot.
      {"127.0.0.1", true, true, false},
      {"127.255.0.9", true, true, false},
      {"0x7f000001", true, true, false},
      {"0X7F000001", true, true, false},
      {"2130706433", true, true, false},
      {"017700000001", true, true, false},
      {"127.1", true, true, false},
      {"127.0.1", true, true, false},
      {"0x7f.1", true, true, false},
      {"0x7f.0x0.0x0.0x1", true, true, false},
      {"127.0.0.0x1", true, true, false},
      {"0177.0.0.01", true, true, false},
      // Octal 87.0.0.1 to inet_aton, 127.0.0.1 to a reader that takes the zeros for nothing.
      {"0127.0.0.1", true, true, false},
      {"00000127.0.0.1", true, true, false},
      {"127.0.0.1.", true, true, false},
      {"0x7f000001.", true, true, false},
      {"0", true, true, false},
      {"0x0", true, true, false},
      {"0x", true, true, false},
      {"0.0.0.0", true, true, false},
      {"00", true, true, false},
      // IPv6 loopback and unspecified, and IPv4 inside IPv6.
      {"::1", true, true, false},
      {"::", true, true, false},
      {"0:0:0:0:0:0:0:1", true, true, false},
      {"::ffff:127.0.0.1", true, true, false},
      {"::ffff:7f00:1", true, true, false},
      {"::127.0.0.1", true, true, false},
      // Names of this machine.
      {"localhost", true, true, true},
      {"LocalHost", true, true, true},
      {"localhost.", true, true, false},
      {"a.localhost", true, true, true},
      {"A.LOCALHOST.", true, true, false},
      // Private, shared, link-local, benchmarking, multicast, reserved: in numeric spellings too.
      {"10.1.2.3", false, true, false},
      {"0xa.1", false, true, false},
      {"167772161", false, true, false},
      {"012.1.2.3", false, true, false},
      {"192.168.0.1", false, true, false},
      {"0xc0a80001", false, true, false},
      {"172.16.0.1", false, true, false},
      {"172.31.255.255", false, true, false},
      {"169.254.1.1", false, true, false},
      {"100.64.0.1", false, true, false},
      {"198.18.0.1", false, true, false},
      {"224.0.0.1", false, true, false},
      {"255.255.255.255", false, true, false},
      {"0xffffffff", false, true, false},
      {"fc00::1", false, true, false},
      {"fd12::1", false, true, false},
      {"fe80::1", false, true, false},
      {"fec0::1", false, true, false},
      {"ff02::1", false, true, false},
      {"::ffff:10.0.0.1", false, true, false},
      // Outside addresses, in any spelling, and names.
      {"1.1.1.1", false, false, false},
      {"0x01010101", false, false, false},
      {"16843009", false, false, false},
      {"8.8.8.8.", false, false, false},
      {"172.32.0.1", false, false, false},
      {"100.128.0.1", false, false, false},
      {"2606:4700::1111", false, false, false},
      {"vpn.example.com", false, false, true},
      {"a.example", false, false, true},
      {"x_y.example", false, false, true},
      {"xn--80ak6aa92e.com", false, false, true},
      {"cn", false, false, true},
      {"0x1g", false, false, true},
      {"a.0x1", false, false, true},
      {"localhost.example", false, false, true},
      {"mylocalhost", false, false, true},
      // Neither an address nor a name.
      {"", false, false, false},
      {"a..b", false, false, false},
      {"-a.example", false, false, false},
      {"a.example/x", false, false, false},
      {"a b", false, false, false},
      {"1.2.3.4.5", false, false, false},
      {"256.1.1.1", false, false, false},
      {"1.256.1.1", false, false, false},
      {"0x100000000", false, false, false},
      {"0x1.0x100", false, false, false},
      {"4294967296", false, false, false},
      {"1.2.3.999", false, false, false},
      {"08.1", false, false, false},  // not octal; 8.0.0.1 to a reader of decimals
      {"fe80::1%1", false, false, false},
      {"[::1]", false, false, false},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.text);
    EXPECT_EQ(IsThisMachine(form.text), form.thisMachine);
    EXPECT_EQ(IsPrivateOrLocal(form.text), form.privateOrLocal);
    EXPECT_EQ(IsDomainName(form.text), form.domainName);
  }
}

TEST(HostAddress, WhatIsAnAddressAndWhatIsCanonical) {
  for (const char* address : {"1.2.3.4", "0x01020304", "1.2.3.4.", "01.2.3.4", "1.2.772",
                              "::", "2001:db8::1", "::ffff:1.2.3.4", "1:2:3:4:5:6:7:8"})
    EXPECT_TRUE(IsAddress(address)) << address;
  for (const char* notAddress : {"", "a.example", "1::2::3", "1:2:3:4:5:6:7:8:9", "fe80::1%1",
                                 "12345::", ":1", "1:", "::ffff:0x7f.1", "1.2.3.4.5", "."})
    EXPECT_FALSE(IsAddress(notAddress)) << notAddress;
  for (const char* canonical : {"1.2.3.4", "0.0.0.0", "255.255.255.255", "::1", "2001:db8::1"})
    EXPECT_TRUE(IsCanonicalAddress(canonical)) << canonical;
  for (const char* other : {"01.2.3.4", "1.2.3", "0x1.2.3.4", "1.2.3.4.", "256.1.1.1"})
    EXPECT_FALSE(IsCanonicalAddress(other)) << other;
  // A dotted quad with leading zeros is read both ways.
  EXPECT_EQ(Ipv4Readings("0127.0.0.1"), (std::vector<std::uint32_t>{0x57000001, 0x7f000001}));
  EXPECT_EQ(Ipv4Readings("127.1"), (std::vector<std::uint32_t>{0x7f000001}));
}

// A numeric spelling of `address`: one to four parts, each decimal, octal or hexadecimal with
// its own leading zeros and letter case, and sometimes a trailing dot.
std::string Spelling(std::uint32_t address, std::mt19937& random) {
  const int parts = std::uniform_int_distribution<int>(1, 4)(random);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < parts - 1; ++i) values.push_back((address >> (24 - 8 * i)) & 0xff);
  const int rest = 8 * (5 - parts);
  values.push_back(rest == 32 ? address : address & ((std::uint32_t{1} << rest) - 1));
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += '.';
    char buffer[32];
    const std::string zeros(std::uniform_int_distribution<int>(0, 3)(random), '0');
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
      case 0:
        std::snprintf(buffer, sizeof buffer, "%u", values[i]);
        text += buffer;
        break;
      case 1:
        std::snprintf(buffer, sizeof buffer, "%o", values[i]);
        text += "0" + zeros + buffer;
        break;
      default:
        std::snprintf(buffer, sizeof buffer, random() % 2 ? "%x" : "%X", values[i]);
        text += (random() % 2 ? "0x" : "0X") + zeros + buffer;
    }
  }
  if (random() % 4 == 0) text += '.';
  return text;
}

#ifdef ORVANTA_HAVE_INET_ATON
std::optional<std::uint32_t> InetAton(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return std::nullopt;
  return ntohl(address.s_addr);
}
#endif

// Every spelling of an address of this machine or its network is judged as that address, and
// never passes as a name.
TEST(HostAddress, EveryNumericSpellingOfALocalAddressIsJudgedAsOne) {
  const std::pair<std::uint32_t, int> ranges[] = {{0x7f000000, 8},  {0x00000000, 8},
                                                  {0x0a000000, 8},  {0xc0a80000, 16},
                                                  {0xac100000, 12}, {0xa9fe0000, 16}};
  std::mt19937 random(67);
  for (int round = 0; round < 20000; ++round) {
    const auto& [net, bits] = ranges[round % std::size(ranges)];
    const std::uint32_t address =
        net | (static_cast<std::uint32_t>(random()) & ((std::uint32_t{1} << (32 - bits)) - 1));
    const std::string text = Spelling(address, random);
    SCOPED_TRACE(text);
#ifdef ORVANTA_HAVE_INET_ATON
    ASSERT_EQ(InetAton(text), address) << "the C library reads the spelling otherwise";
#endif
    const auto readings = Ipv4Readings(text);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.front(), address);
    EXPECT_TRUE(IsPrivateOrLocal(text));
    EXPECT_EQ(IsThisMachine(text), (address >> 24) == 127 || (address >> 24) == 0);
    EXPECT_FALSE(IsDomainName(text));
  }
}

#ifdef ORVANTA_HAVE_INET_ATON
// Whatever text of digits, letters and dots the C library reads as an address is read as that
// address here too, and is never a name.
TEST(HostAddress, WhatInetAtonReadsIsReadTheSameWay) {
  constexpr char kAlphabet[] = "0123456789abcdefxX.";
  std::mt19937 random(4067);
  int numbers = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(1, 14)(random);
    for (int i = 0; i < length; ++i) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
    const auto address = InetAton(text);
    if (!address) continue;
    ++numbers;
    SCOPED_TRACE(text);
    EXPECT_EQ(Ipv4Readings(text).front(), *address);
    EXPECT_FALSE(IsDomainName(text));
  }
  EXPECT_GT(numbers, 1000) << "the generator makes too few numbers to mean anything";
}
#endif

}  // namespace
