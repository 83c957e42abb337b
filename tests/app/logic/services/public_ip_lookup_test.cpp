#include "app/logic/services/public_ip_lookup.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/data/network/http_transport.h"
#include "tests/app/logic/services/loopback_http.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttp;
using Answer = LoopbackHttp::Answer;

TEST(LooksLikeIp, Table) {
  const struct {
    const char* text;
    bool ip;
  } cases[] = {
      {"203.0.113.9", true},
      {"2001:db8::1", true},
      {"::1", true},
      {"", false},
      {"cafe", false},  // hex letters alone, no point or colon
      {"deadbeef", false},
      {"203.0.113.9 ", false},  // the lookup trims first
      {"<html>", false},
      {"1.2.3.4/24", false},
      {"0123456789abcdef0123456789abcdef0123456789a:.", true},    // 45 characters
      {"0123456789abcdef0123456789abcdef0123456789ab:.", false},  // 46 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_looksLikeIp(c.text), c.ip) << '"' << c.text << '"';
  }
}

struct RaceCase {
  const char* name;
  std::vector<Answer> answers;
  std::optional<std::string> address;
};

class PublicIpRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(PublicIpRace, FirstValidAnswerWins) {
  std::vector<std::unique_ptr<LoopbackHttp>> servers;
  std::vector<QUrl> urls;
  for (const Answer& answer : GetParam().answers) {
    servers.push_back(std::make_unique<LoopbackHttp>(answer));
    urls.push_back(servers.back()->url("/ip"));
  }
  const auto address =
      QCoro::waitFor(racePublicIp(std::make_shared<HttpTransport>(), std::move(urls)));
  EXPECT_EQ(address, GetParam().address);
  // Every server is asked at once. A winner ends the race, and a request still on its way to
  // another server may then be dropped before it arrives (a loaded machine): only a race with
  // no winner shows that every server was asked.
  if (!GetParam().address) {
    for (const auto& server : servers) EXPECT_GE(server->requests(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublicIpRace,
    ::testing::Values(RaceCase{"HtmlThenSlowValidThenClosed",
                               {Answer::text("<html><body>blocked</body></html>"),
                                Answer::slow("198.51.100.7\n", 300ms), Answer::closed()},
                               "198.51.100.7"},
                      RaceCase{
                          "TrimmedIpv6",
                          {Answer::text("  2001:db8::7 \r\n"), Answer::closed(), Answer::closed()},
                          "2001:db8::7"},
                      RaceCase{"ErrorPageWithAnAddressIsNoAnswer",
                               {Answer::text("203.0.113.1", 500), Answer::text("not found", 404),
                                Answer::closed()},
                               std::nullopt},
                      RaceCase{"NothingUsable",
                               {Answer::closed(), Answer::text("x"), Answer::text("")},
                               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PublicIpRace, TheWinnerCancelsTheRequestsStillOpen) {
  LoopbackHttp fast(Answer::text("203.0.113.9"));
  LoopbackHttp silent(Answer::never());
  const auto address = QCoro::waitFor(racePublicIp(
      std::make_shared<HttpTransport>(), {silent.url("/ip"), fast.url("/ip"), silent.url("/")}));
  EXPECT_EQ(address, "203.0.113.9");
  // The silent services are cut off by the winner, long before their 4 s time-out.
  EXPECT_TRUE(test::runUntil([&] { return silent.abandoned() == 2; }, 2s));
}

}  // namespace
}  // namespace app
