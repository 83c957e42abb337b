/*
 * Exercises route handling on a simulated Windows network: host routes that exclude the VPN server
 * from the tunnel, name resolution, the choice of the physical uplink and the report on the
 * tunnel's routes. Exclusion routes are derived from the best route in the forward table and kept
 * in a record, and removal works from that record, so adding and removing belong together. The
 * fixture gives a test one network, log and Routes object; tests that loop over route cases build
 * fresh ones for each row so that no route carries over.
 */
#include "host/routes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ipv4_text.h"
#include "host/platform/sim/sim_windows.h"
#include "tests/host/capturing_log.h"

namespace {

using host::platform::AddressFamily;
using host::platform::ForwardRow;
using host::platform::SimNetwork;
using host::platform::SimWindows;

// The values matter only in being distinct: routes and interfaces are matched by LUID, and the
// tests recognise an adapter by it.
constexpr std::uint64_t kEthernet = 0x100;
constexpr std::uint64_t kWifi = 0x200;
constexpr std::uint64_t kTunnel = 0x300;

// Prefix length 0 makes this a default route. Addresses are numbers with the first part in the
// highest byte, so the next hop 0xC0A80001 is 192.168.0.1.
ForwardRow DefaultRoute(std::uint64_t luid, std::uint32_t index, std::uint32_t metric,
                        std::uint32_t next_hop = 0xC0A80001) {
  ForwardRow row;
  row.interface_luid = luid;
  row.interface_index = index;
  row.prefix_length = 0;
  row.next_hop = next_hop;
  row.metric = metric;
  return row;
}

// For cases where just the interface, family and prefix matter; index, next hop and metric keep
// the defaults of ForwardRow.
ForwardRow Route(std::uint64_t luid, std::uint8_t prefix, AddressFamily family,
                 std::uint32_t destination = 0) {
  ForwardRow row;
  row.family = family;
  row.interface_luid = luid;
  row.destination = destination;
  row.prefix_length = prefix;
  return row;
}

class RoutesTest : public ::testing::Test {
 protected:
  void AddInterface(std::uint64_t luid, std::uint32_t index, std::u16string alias,
                    bool connected = true, std::uint32_t metric = 25) {
    windows.WithNetwork([&](SimNetwork& n) {
      n.AddInterface({luid, index, std::move(alias), connected, metric, {}});
    });
  }
  void AddSystemRoute(const ForwardRow& row) {
    windows.WithNetwork([&](SimNetwork& n) { n.AddSystemRoute(row); });
  }
  std::vector<ForwardRow> Table() {
    return windows.WithNetwork([](SimNetwork& n) { return n.Table(AddressFamily::kIpv4); });
  }
  // The address must be dotted IPv4, because the parse result is dereferenced unchecked.
  std::vector<ForwardRow> HostRoutesTo(const std::string& address) {
    std::vector<ForwardRow> rows;
    for (const auto& row : Table())
      if (row.prefix_length == 32 && row.destination == *host::ParseDottedIpv4(address))
        rows.push_back(row);
    return rows;
  }

  SimWindows windows;
  host_test::CapturingLog logs;
  // Declared last because it is built from the two members above, and so it is also destroyed
  // before them.
  host::Routes routes{windows, logs.log};
};

TEST(Ipv4Text, ParsesOnlyFourDecimalParts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> address;
  } cases[] = {
      {"10.0.0.1", 0x0A000001},    {"255.255.255.255", 0xFFFFFFFF},   {"0.0.0.0", 0},
      {"256.1.1.1", std::nullopt}, {"1.2.3", std::nullopt},           {"1.2.3.4.5", std::nullopt},
      {"1.2.3.4 ", std::nullopt},  {"vpn.example.com", std::nullopt}, {"::1", std::nullopt},
      {"", std::nullopt},          {"1..2.3", std::nullopt},          {"1.2.3.1000", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::ParseDottedIpv4(c.text), c.address) << c.text;
    if (c.address) {
      EXPECT_EQ(host::FormatDottedIpv4(*c.address), c.text);
    }
  }
}

TEST_F(RoutesTest, ExclusionRouteFollowsTheBestRouteAndIsRecorded) {
  AddInterface(kEthernet, 7, u"Ethernet");
  AddSystemRoute(DefaultRoute(kEthernet, 7, 10, 0xC0A80101));

  ASSERT_TRUE(routes.AddServerExclusionRoute("203.0.113.9"));
  const auto added = HostRoutesTo("203.0.113.9");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].interface_luid, kEthernet);
  EXPECT_EQ(added[0].interface_index, 7u);
  EXPECT_EQ(added[0].next_hop, 0xC0A80101u);
  EXPECT_EQ(added[0].metric, 1u);
  EXPECT_EQ(added[0].protocol, 3u);
  EXPECT_EQ(routes.Recorded(), added);

  routes.RemoveServerExclusionRoutes();
  EXPECT_TRUE(HostRoutesTo("203.0.113.9").empty());
  EXPECT_TRUE(routes.Recorded().empty());
  EXPECT_EQ(Table().size(), 1u);  // the default route stays
}

// A host route that is already in the table counts as success and is recorded like a fresh one, so
// the later removal deletes it as well. Names and IPv6 addresses are turned down without a log
// line, and so is an address no route leads to.
TEST_F(RoutesTest, ExclusionRouteEdgeCases) {
  struct Case {
    const char* name;
    const char* address;
    bool interface_up;  // an interface with a default route exists
    bool route_exists;  // the /32 is already in the table
    bool added;
    bool logged;
  } cases[] = {
      {"fresh route", "198.51.100.7", true, false, true, false},
      {"route already there", "198.51.100.7", true, true, true, false},
      {"host name", "vpn.example.com", true, false, false, false},
      {"IPv6 address", "2001:db8::1", true, false, false, false},
      {"no route to it", "198.51.100.7", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows sim;
    host_test::CapturingLog log;
    host::Routes subject(sim, log.log);
    if (c.interface_up) {
      sim.WithNetwork([](SimNetwork& n) {
        n.AddInterface({kEthernet, 7, u"Ethernet", true, 25, {}});
        n.AddSystemRoute(DefaultRoute(kEthernet, 7, 10));
      });
    }
    if (c.route_exists) {
      // Starts from the default route's interface and next hop and narrows it to a /32 for the
      // server, so adding the exclusion route meets an entry for the same destination.
      ForwardRow existing = DefaultRoute(kEthernet, 7, 1);
      existing.destination = *host::ParseDottedIpv4(c.address);
      existing.prefix_length = 32;
      sim.WithNetwork([&](SimNetwork& n) { n.AddSystemRoute(existing); });
    }
    EXPECT_EQ(subject.AddServerExclusionRoute(c.address), c.added);
    EXPECT_EQ(subject.Recorded().size(), c.added ? 1u : 0u);
    subject.RemoveServerExclusionRoutes();
    // What remains is the default route where one was set up: two rows shrink to one, whether the
    // /32 was there before or was added by the call.
    EXPECT_EQ(sim.WithNetwork([](SimNetwork& n) { return n.Table(AddressFamily::kIpv4); }).size(),
              c.interface_up ? 1u : 0u);
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST_F(RoutesTest, FailedCreationIsLoggedWithTheErrorNumber) {
  // The best route points at an interface whose index no longer matches: creation fails.
  AddInterface(kEthernet, 7, u"Ethernet");
  AddSystemRoute(DefaultRoute(kEthernet, 9, 10));
  EXPECT_FALSE(routes.AddServerExclusionRoute("198.51.100.7"));
  // A route that was never created must not be recorded, or removal would later try to delete it.
  EXPECT_TRUE(routes.Recorded().empty());
  EXPECT_TRUE(
      logs.WaitForLine("[orvanta/net] server exclusion /32 for 198.51.100.7 failed, error 1168"));
}

TEST_F(RoutesTest, RemovingAnEmptyRecordDoesNothing) {
  AddInterface(kEthernet, 7, u"Ethernet");
  AddSystemRoute(DefaultRoute(kEthernet, 7, 10));
  routes.RemoveServerExclusionRoutes();
  EXPECT_EQ(Table().size(), 1u);
}

TEST_F(RoutesTest, RemovalDeletesInOrderAndEmptiesTheRecordEvenWhenDeletionsFail) {
  AddInterface(kEthernet, 7, u"Ethernet");
  AddSystemRoute(DefaultRoute(kEthernet, 7, 10));
  ASSERT_TRUE(routes.AddServerExclusionRoute("198.51.100.7"));
  // The table now holds the default route, then .7, then .8, so index 1 below is the host route to
  // .7.
  ASSERT_TRUE(routes.AddServerExclusionRoute("198.51.100.8"));
  // Someone else deleted the first one already.
  windows.WithNetwork([](SimNetwork& n) { n.DeleteRoute(n.Table(AddressFamily::kIpv4)[1]); });
  // The first deletion finds nothing, yet removal must go on to .8: of three rows one was deleted
  // outside and one goes here, which leaves the default route.
  routes.RemoveServerExclusionRoutes();
  EXPECT_EQ(Table().size(), 1u);
  EXPECT_TRUE(routes.Recorded().empty());
}

TEST_F(RoutesTest, ResolvesNamesAndDottedAddresses) {
  // Windows name lookups need Winsock started first.
  windows.StartWinsock();
  windows.WithNetwork([](SimNetwork& n) {
    n.SetResolution("two.example", std::vector<std::uint32_t>{0x0A000001, 0x0A000002, 0x0A000001});
    n.SetResolution("broken.example", std::nullopt);
  });
  struct Case {
    const char* host;
    std::vector<std::string> addresses;
  } cases[] = {
      {"", {}},
      {"192.0.2.4", {"192.0.2.4"}},
      {"two.example", {"10.0.0.1", "10.0.0.2"}},
      {"broken.example", {}},
      {"unknown.example", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(routes.ResolveIpv4Addresses(c.host), c.addresses) << c.host;
  }
}

// The cost of a default route is its own metric plus that of its interface, and the lowest cost
// among connected, not excluded interfaces wins. With equal costs the earlier row stays: Wi-Fi at
// 10 + 10 ties with Ethernet at 0 + 20 and is listed first. The sum wraps, so 0xFFFFFFFF + 1
// becomes 0 and beats 2.
TEST_F(RoutesTest, UplinkChoice) {
  struct Iface {
    std::uint64_t luid;
    std::u16string alias;
    bool connected;
    std::uint32_t metric;
  };
  struct Case {
    const char* name;
    std::vector<Iface> interfaces;
    std::vector<ForwardRow> routes;
    std::u16string excluded;
    bool table_fails;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"cheapest wins",
       {{kEthernet, u"Ethernet", true, 25}, {kWifi, u"Wi-Fi", true, 5}},
       {DefaultRoute(kEthernet, 1, 0), DefaultRoute(kWifi, 2, 0)},
       u"Orvanta",
       false,
       u"Wi-Fi"},
      {"equal cost: first in table order",
       {{kEthernet, u"Ethernet", true, 20}, {kWifi, u"Wi-Fi", true, 10}},
       {DefaultRoute(kWifi, 2, 10), DefaultRoute(kEthernet, 1, 0)},
       u"Orvanta",
       false,
       u"Wi-Fi"},
      {"the tunnel adapter is left out however cheap",
       {{kEthernet, u"Ethernet", true, 25}, {kTunnel, u"Orvanta", true, 0}},
       {DefaultRoute(kTunnel, 3, 0), DefaultRoute(kEthernet, 1, 50)},
       u"Orvanta",
       false,
       u"Ethernet"},
      {"disconnected interface skipped",
       {{kEthernet, u"Ethernet", true, 25}, {kWifi, u"Wi-Fi", false, 1}},
       {DefaultRoute(kWifi, 2, 0), DefaultRoute(kEthernet, 1, 0)},
       u"Orvanta",
       false,
       u"Ethernet"},
      {"routes that are not default ignored",
       {{kEthernet, u"Ethernet", true, 25}, {kWifi, u"Wi-Fi", true, 1}},
       {Route(kWifi, 24, AddressFamily::kIpv4), DefaultRoute(kEthernet, 1, 0)},
       u"Orvanta",
       false,
       u"Ethernet"},
      {"route to a vanished interface skipped",
       {{kEthernet, u"Ethernet", true, 25}},
       {DefaultRoute(kWifi, 2, 0), DefaultRoute(kEthernet, 1, 0)},
       u"",
       false,
       u"Ethernet"},
      {"cost wraps as unsigned 32-bit",
       {{kEthernet, u"Ethernet", true, 2}, {kWifi, u"Wi-Fi", true, 1}},
       {DefaultRoute(kEthernet, 1, 0), DefaultRoute(kWifi, 2, 0xFFFFFFFF)},
       u"",
       false,
       u"Wi-Fi"},
      {"nothing qualifies",
       {{kTunnel, u"Orvanta", true, 0}},
       {DefaultRoute(kTunnel, 3, 0)},
       u"Orvanta",
       false,
       u""},
      {"table unreadable",
       {{kEthernet, u"Ethernet", true, 25}},
       {DefaultRoute(kEthernet, 1, 0)},
       u"Orvanta",
       true,
       u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows sim;
    host_test::CapturingLog log;
    host::Routes subject(sim, log.log);
    sim.WithNetwork([&](SimNetwork& n) {
      // Indexes count up from 1 in list order, which gives Ethernet and Wi-Fi the 1 and 2 that
      // their routes carry.
      std::uint32_t index = 1;
      for (const auto& i : c.interfaces)
        n.AddInterface({i.luid, index++, i.alias, i.connected, i.metric, {}});
      for (const auto& r : c.routes) n.AddSystemRoute(r);
    });
    // The routes are in place by now, so in the failing case the empty alias comes from the
    // unreadable table and not from a lack of candidates.
    sim.SetForwardTableFails(c.table_fails);
    EXPECT_EQ(subject.PhysicalUplinkAlias(c.excluded), c.expected);
  }
}

// The report counts the routes on the tunnel adapter and lists those of prefix length 0 or 1 as
// defaults, IPv4 before IPv6 whatever the table order. A /2 is counted but is no default.
// Unreadable tables read as zero routes, while a missing adapter has a text of its own.
TEST_F(RoutesTest, TunnelRoutesReport) {
  struct Case {
    const char* name;
    bool adapter;
    std::vector<ForwardRow> routes;
    bool table_fails;
    std::string expected;
  };
  std::vector<ForwardRow> split_default = {Route(kTunnel, 1, AddressFamily::kIpv4, 0),
                                           Route(kTunnel, 1, AddressFamily::kIpv4, 0x80000000)};
  // Five more tunnel routes bring the count to 7; none of them is short enough to be listed as a
  // default.
  for (std::uint8_t p : {8, 16, 24, 30, 32})
    split_default.push_back(Route(kTunnel, p, AddressFamily::kIpv4));
  split_default.push_back(Route(kEthernet, 0, AddressFamily::kIpv4));  // not on the tunnel
  const std::vector<Case> cases = {
      {"absent", false, {}, false, "adapter not present"},
      {"split default", true, split_default, false, "routes=7 default: v4/1 v4/1"},
      {"both families",
       true,
       {Route(kTunnel, 0, AddressFamily::kIpv6), Route(kTunnel, 24, AddressFamily::kIpv4),
        Route(kTunnel, 0, AddressFamily::kIpv4)},
       false,
       "routes=3 default: v4/0 v6/0"},
      {"no default",
       true,
       {Route(kTunnel, 24, AddressFamily::kIpv4), Route(kTunnel, 2, AddressFamily::kIpv4)},
       false,
       "routes=2 NO DEFAULT ROUTE (nothing is steered into the tunnel)"},
      {"tables unreadable",
       true,
       {Route(kTunnel, 0, AddressFamily::kIpv4)},
       true,
       "routes=0 NO DEFAULT ROUTE (nothing is steered into the tunnel)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows sim;
    host_test::CapturingLog log;
    host::Routes subject(sim, log.log);
    sim.WithNetwork([&](SimNetwork& n) {
      // Ethernet exists in every case, so "adapter not present" speaks of the tunnel adapter and
      // not of an empty network.
      n.AddInterface({kEthernet, 1, u"Ethernet", true, 25, {}});
      if (c.adapter) n.AddInterface({kTunnel, 3, u"Orvanta", true, 5, {}});
      for (const auto& r : c.routes) n.AddSystemRoute(r);
    });
    sim.SetForwardTableFails(c.table_fails);
    EXPECT_EQ(subject.TunnelRoutesReport(), c.expected);
  }
}

}  // namespace
