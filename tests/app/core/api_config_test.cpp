#include <gtest/gtest.h>

#include "app/core/config/api_environment.h"
#include "app/core/config/api_host.h"

namespace app {
namespace {

TEST(ApiEnvironmentTest, FlavourPicksTheBuiltInHost) {
  ApiEnvironment environment;
  environment.baseUrls = {{"one.test", {}}, {"two.test", {}}, {"three.test", {}}};
  environment.apiPathSegment = "api";
  // Only the flavour's position counts: 0 and 1 the first host, 2 and 3 the second, 4 and
  // above the third.
  const std::pair<int, const char*> cases[] = {
      {0, "https://one.test/api/client"},   {1, "https://one.test/api/client"},
      {2, "https://two.test/api/client"},   {3, "https://two.test/api/client"},
      {4, "https://three.test/api/client"}, {7, "https://three.test/api/client"},
  };
  for (const auto& [index, url] : cases) {
    environment.currentAppFlavor = static_cast<Flavor>(index);
    EXPECT_EQ(getApiWithFlavor(environment, ""), url);
  }
  EXPECT_EQ(getApiWithFlavor(environment, "127.0.0.1:8443"), "https://127.0.0.1:8443/api/client");
}

TEST(ApiHostTest, AcceptsHostNamesAndAddressesWithOptionalPort) {
  const std::pair<const char*, const char*> accepted[] = {
      {"api.example.com", "api.example.com"},
      {"  api.example.com\n", "api.example.com"},
      {"api.example.com:8443", "api.example.com:8443"},
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.1:443", "127.0.0.1:443"},
      {"[::1]", "[::1]"},
      {"[::1]:8443", "[::1]:8443"},
      {"localhost", "localhost"},
  };
  for (const auto& [text, host] : accepted) {
    EXPECT_EQ(acceptApiHost(text), QString(host)) << text;
  }
}

TEST(ApiHostTest, RefusesEverythingElse) {
  const char* refused[] = {
      "",
      "   ",
      "https://api.example.com",
      "api.example.com/evil",
      "user@api.example.com",
      "api.example.com:0",
      "api.example.com:65536",
      "api.example.com:",
      "api..example.com",
      "-api.example.com",
      "api.example.com?x=1",
      "::1",
      "[::1",
      "[not-v6]:80",
      "1.2.3.999",
      "<html>",
      "api example.com",
      "api.example.com#frag",
      "a:1:2",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(acceptApiHost(text)) << text;
  }
}

}  // namespace
}  // namespace app
