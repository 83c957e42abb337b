// The texts written a server at a time are the very texts of the whole documents, whatever the
// dashboard leaves out.
#include "app/data/models/model_text.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/app/data/models/recording_env.h"

namespace app {
namespace {

using testing::readDataFile;
using testing::RecordingEnv;

// A copy of `data` with members left out at random at every level: lists absent or empty, a
// group's or a country's own members absent.
Data thinned(Data data, std::mt19937& random) {
  auto chance = [&random](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  if (chance(10)) data.services.reset();
  if (chance(10)) data.user.reset();
  if (chance(10)) data.plans.reset();
  if (chance(10)) data.notifications.reset();
  if (chance(10)) data.backgroundPattren.reset();
  if (!data.services) return data;
  std::vector<Protocols>& groups = data.services.mutate();
  if (chance(10)) groups.clear();
  for (Protocols& group : groups) {
    if (chance(15)) group.id.reset();
    if (chance(15)) group.name.reset();
    if (chance(15)) group.index.reset();
    if (chance(15)) group.iconPath.reset();
    if (chance(15)) group.countries.reset();
    if (!group.countries) continue;
    if (chance(10)) group.countries->clear();
    for (CountryServices& country : *group.countries) {
      if (chance(15)) country.id.reset();
      if (chance(15)) country.code.reset();
      if (chance(15)) country.countryNameTranslations.reset();
      if (chance(15)) country.servers.reset();
      if (country.servers && chance(10)) country.servers->clear();
    }
  }
  return data;
}

TEST(ModelText, IsTheWholeDocumentsTextForAnyDashboard) {
  RecordingEnv r;
  const Data read = Data::fromJson(json::parse(readDataFile("dashboard.json")), r.env);
  ASSERT_TRUE(read.services && !read.services->empty());
  for (unsigned seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    LoginRp dashboard;
    dashboard.data = thinned(read, random);
    if (seed % 2) dashboard.answerDigest = std::string(64, 'a' + static_cast<char>(seed % 6));
    ASSERT_EQ(loginRpText(dashboard), json::dump(dashboard.toJson()));
    if (dashboard.data->services) {
      for (const Protocols& group : *dashboard.data->services)
        ASSERT_EQ(protocolsText(group), json::dump(group.toJson()));
    }
  }
  LoginRp none;
  none.answerDigest = std::string(64, 'b');
  EXPECT_EQ(loginRpText(none), json::dump(none.toJson()));
  EXPECT_EQ(protocolsText(Protocols{}), json::dump(Protocols{}.toJson()));
  // Lists with nothing beside them.
  Protocols bare;
  bare.countries = std::vector<CountryServices>(2);
  bare.countries->at(0).servers = read.services->at(0).countries->at(0).servers;
  EXPECT_EQ(protocolsText(bare), json::dump(bare.toJson()));
}

}  // namespace
}  // namespace app
