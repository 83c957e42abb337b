#include "app/core/utils/raw_json.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>
#include <optional>
#include <string>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_errors.h"

namespace app {
namespace {

using Ordered = nlohmann::ordered_json;

// The first item of the parsed list, as a model would keep it.
RawJson firstItem(const json::FastDocument& document) {
  const simdjson::dom::array items = document.root()->get_array().value_unsafe();
  return RawJson(document.shared(), *items.begin());
}

// Models outlive the document they were read from, and the reader may parse the next answer
// with the same FastDocument: a kept value must still read as it was.
TEST(RawJson, AKeptValueOutlivesItsDocumentAndTheNextParse) {
  std::optional<RawJson> kept;
  {
    json::FastDocument document;
    ASSERT_TRUE(document.parse(R"([{"b":"\u00e9\n","a":[1,2.0]},0])"));
    kept = firstItem(document);
    ASSERT_TRUE(document.parse(R"([{"other":true}])"));
    EXPECT_EQ(firstItem(document).dump(), R"({"other":true})");
  }
  EXPECT_TRUE(kept->isObject());
  EXPECT_FALSE(kept->isArray());
  EXPECT_EQ(kept->dump(), "{\"b\":\"\xC3\xA9\\n\",\"a\":[1,2.0]}");
  EXPECT_EQ(kept->value(), Ordered::parse(R"({"b":"\u00e9\n","a":[1,2.0]})"));
  EXPECT_EQ(kept->value().begin().key(), "b");  // the order as read
}

TEST(RawJson, HeldAndReferencedValuesCompareByValue) {
  json::FastDocument document;
  ASSERT_TRUE(document.parse(R"([["x",{"k":null}]])"));
  const RawJson referenced = firstItem(document);
  EXPECT_EQ(referenced, RawJson(Ordered::parse(R"(["x",{"k":null}])")));
  EXPECT_FALSE(referenced == RawJson(Ordered::parse(R"(["x",{"k":0}])")));
  EXPECT_TRUE(RawJson(Ordered::array()).isArray());
}

TEST(RawJson, AHeldTextThatIsNotUtf8CannotBeWritten) {
  EXPECT_THROW(RawJson(Ordered(std::string("\xff"))).dump(), JsonFormatError);
  EXPECT_EQ(RawJson(Ordered(nullptr)).dump(), "null");
}

}  // namespace
}  // namespace app
