// The update's optional flag as read from the answer, and the release notes' split.
#include "app/view/screens/update/update_rules.h"

#include <gtest/gtest.h>

#include "app/data/models/app_update_rp.h"

namespace app {
namespace {

// The member text goes in front of "version", so a non-empty case carries its own comma and the
// empty one gives an answer without the member. What counts is the JSON type and the value, not
// the spelling: 1, 1.0 and 1e0 all make the update optional, while true, "1" and [1] do not,
// although a looser conversion would take them for one.
TEST(UpdateOptionalFlag, OnlyTheNumberOne) {
  const std::pair<const char*, bool> cases[] = {{R"("is_optional": 1,)", true},
                                                {R"("is_optional": 1.0,)", true},
                                                {R"("is_optional": 1e0,)", true},
                                                {R"("is_optional": 0,)", false},
                                                {R"("is_optional": true,)", false},
                                                {R"("is_optional": "1",)", false},
                                                {"", false},
                                                {R"("is_optional": 1.5,)", false},
                                                {R"("is_optional": 2,)", false},
                                                {R"("is_optional": null,)", false},
                                                {R"("is_optional": [1],)", false}};
  for (const auto& [member, optional] : cases) {
    const auto rp = AppUpdateRp::fromJson(
        json::parse(std::string(R"({"data": {)") + member + R"("version": "2.7.0"}})"));
    EXPECT_EQ(rp.isOptional, optional) << member;
  }
}

TEST(ReleaseNotes, SplitOnSlashN) {
  using Notes = std::vector<std::string>;
  // The separator is the two characters slash and lower-case n. A real line break, "/N" and a
  // backslash before n stay inside their row. N separators give N + 1 rows, so "a/n/nb" gives
  // three with an empty one in the middle, and absent text gives one empty row just as empty text
  // does.
  const std::pair<std::optional<std::string>, Notes> cases[] = {
      {"a/nb", {"a", "b"}}, {"a/n/nb", {"a", "", "b"}},   {"a/n", {"a", ""}},
      {"/n", {"", ""}},     {std::nullopt, {""}},         {"a\nb", {"a\nb"}},
      {"", {""}},           {"no notes", {"no notes"}},   {"a/Nb", {"a/Nb"}},
      {"/na", {"", "a"}},   {"x\\ny/nz", {"x\\ny", "z"}},
  };
  for (const auto& [text, notes] : cases)
    EXPECT_EQ(splitReleaseNotes(text), notes) << text.value_or("<absent>");
  // An answer without "description" has the notes "/n": two empty rows.
  const auto rp = AppUpdateRp::fromJson(json::parse(R"({"data": {"version": "2.7.0"}})"));
  EXPECT_EQ(splitReleaseNotes(rp.description), (Notes{"", ""}));
}

}  // namespace
}  // namespace app
