/*
 * Checks the small documents exchanged with the server or kept in the store: answers, requests,
 * domain rules, core configurations and ping settings. Most tests parse a literal, read it into
 * its model and compare either the members or the exact text written back, so member order
 * matters. Wrong kinds are expected to throw JsonTypeError and unreadable text JsonFormatError.
 */
#include <gtest/gtest.h>

#include "app/data/models/app_update_rp.h"
#include "app/data/models/base_model.h"
#include "app/data/models/domain_rule.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/models/requests.h"
#include "app/data/models/v2ray_core_config.h"

namespace app {
namespace {

// `error` and `message` are what the read must give, not what the document holds: the text of an
// "error" member ends up in `message`.
struct ErrorShapeCase {
  const char* document;
  bool error;
  std::optional<std::string> message;
};

// Makes GoogleTest print the document instead of the bytes of the struct.
void PrintTo(const ErrorShapeCase& c, std::ostream* os) { *os << c.document; }

class ErrorShape : public ::testing::TestWithParam<ErrorShapeCase> {};

// Both answer types follow one rule, so each row is read as both.
TEST_P(ErrorShape, ChangePasswordAndJustMessageAnswers) {
  const auto& c = GetParam();
  auto a = ChangePasswordRp::fromJson(json::parse(c.document));
  auto b = JustMessageRp::fromJson(json::parse(c.document));
  EXPECT_EQ(a.error, c.error) << c.document;
  EXPECT_EQ(a.message, c.message) << c.document;
  EXPECT_EQ(b.error, c.error);
  EXPECT_EQ(b.message, c.message);
}

// In the first row the error text wins and "m" is dropped. A null error counts as no error, so
// "done" stays the message.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorShape,
    ::testing::Values(ErrorShapeCase{R"({"error": "wrong password", "message": "m"})", true,
                                     "wrong password"},
                      ErrorShapeCase{R"({"message": "done"})", false, "done"},
                      ErrorShapeCase{R"({"error": null, "message": "done"})", false, "done"},
                      ErrorShapeCase{R"({})", false, std::nullopt}));

// Only null or a missing member means no error: false is refused as the wrong kind, not taken as
// "no error".
TEST(ErrorShapeRule, ErrorValueMustBeText) {
  EXPECT_THROW(JustMessageRp::fromJson(json::parse(R"({"error": 5})")), JsonTypeError);
  EXPECT_THROW(ChangePasswordRp::fromJson(json::parse(R"({"error": false})")), JsonTypeError);
  EXPECT_THROW(JustMessageRp::fromJson(json::parse(R"({"message": 5})")), JsonTypeError);
}

// The flag is set only by a number equal to 1, so 1.0 sets it while true and "1" do not, and none
// of these throws. A missing description becomes "/n", a slash and a letter, not a line break.
// Writing is flat: the members stand without the "data" wrapper, and the message and description
// are left out.
TEST(AppUpdateRpRead, OptionalFlagDescriptionAndFlatWrite) {
  struct Case {
    const char* optional;
    bool expected;
  };
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"1.0", true},
                        Case{"\"1\"", false}, Case{"0", false}, Case{"null", false}}) {
    auto rp = AppUpdateRp::fromJson(json::parse(
        std::string(R"({"data": {"version": "2.8.0", "is_optional": )") + c.optional + "}}"));
    EXPECT_EQ(rp.isOptional, c.expected) << c.optional;
    EXPECT_EQ(rp.description, "/n");
    EXPECT_FALSE(rp.error);
  }
  auto rp = AppUpdateRp::fromJson(json::parse(
      R"({"message": "ok", "data": {"id": "1", "seller_id": "s", "store_url": "https://s.test",
          "direct_url": "https://d.test/x.exe", "is_optional": 1, "type": "WINDOWS",
          "version": "2.8.0", "description": "notes"}})"));
  EXPECT_EQ(rp.description, "notes");
  EXPECT_EQ(
      json::dump(rp.toJson()),
      R"({"id":"1","seller_id":"s","store_url":"https://s.test","direct_url":"https://d.test/x.exe",)"
      R"("is_optional":1,"type":"WINDOWS","version":"2.8.0"})");
}

// `toJson` writes the members flat while `fromJson` looks for them under "data", so the written
// form is wrapped again before it is read back.
TEST(AppUpdateRpRead, WrittenUpdateReadsBackTheSame) {
  // The element type is spelled out because it cannot be deduced from string literals mixed with
  // nullptr. Here nullptr means the member is left out altogether.
  for (const char* optional :
       std::initializer_list<const char*>{"1", "1.0", "0", "true", "\"1\"", "null", nullptr}) {
    const std::string body =
        optional ? std::string(R"({"version": "2.8.0", "is_optional": )") + optional + "}"
                 : std::string(R"({"version": "2.8.0"})");
    const auto read = AppUpdateRp::fromJson(json::parse(R"({"data": )" + body + "}"));
    Json wrapped = Json::object();
    wrapped["data"] = read.toJson();
    const auto again = AppUpdateRp::fromJson(wrapped);
    EXPECT_EQ(again.isOptional, read.isOptional) << (optional ? optional : "<absent>");
    EXPECT_EQ(again.version, read.version);
  }
  // An update built in code, with no document behind it, must keep its flag through the same trip.
  AppUpdateRp made;
  made.isOptional = true;
  Json wrapped = Json::object();
  wrapped["data"] = made.toJson();
  EXPECT_TRUE(AppUpdateRp::fromJson(wrapped).isOptional);
}

// With an "error" the read succeeds without "data"; without one, missing data is a type error.
TEST(AppUpdateRpRead, ErrorAnswerNeedsNoDataButSuccessDoes) {
  auto failed = AppUpdateRp::fromJson(json::parse(R"({"error": "no update"})"));
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(failed.message, "no update");
  EXPECT_THROW(AppUpdateRp::fromJson(json::parse(R"({"message": "ok"})")), JsonTypeError);
}

// A missing list stays missing when written, giving {} and not a null member. "is_read" comes
// first in the input and last in the output, so the order is the model's own and not the
// document's.
TEST(NotificationListRpRead, ListIsOptionalAndWrittenInOrder) {
  auto empty = NotificationListRp::fromJson(json::parse("{}"));
  EXPECT_FALSE(empty.notifications);
  EXPECT_FALSE(empty.error);
  EXPECT_EQ(json::dump(empty.toJson()), "{}");

  auto rp = NotificationListRp::fromJson(json::parse(
      R"({"notifications": [{"is_read": true, "id": "1", "title": "t", "body": "b", "created_at": "c"}]})"));
  ASSERT_EQ(rp.notifications->size(), 1u);
  EXPECT_EQ(
      json::dump(rp.toJson()),
      R"({"notifications":[{"id":"1","title":"t","body":"b","created_at":"c","is_read":true}]})");
  EXPECT_THROW(NotificationListRp::fromJson(json::parse(R"({"notifications": [1]})")),
               JsonTypeError);
}

// "device_os" is not passed in: `toJson` adds it itself. Given the services, it derives the device
// name from the product name, here shortening "Windows 10 Pro" to "Windows 10".
TEST(Requests, WrittenInOrder) {
  EXPECT_EQ(
      json::dump(LoginRq{"sara", "pw"}.toJson("Windows 11")),
      R"({"username":"sara","password":"pw","device_name":"Windows 11","device_os":"Windows"})");
  UtilServices services;
  services.windowsProductName = [] { return std::optional<std::string>("Windows 10 Pro"); };
  EXPECT_EQ((LoginRq{"a", "b"}.toJson(services)["device_name"]), "Windows 10");
  EXPECT_EQ(json::dump(ChangePasswordRq{"a", "b", "c"}.toJson()),
            R"({"current_password":"a","password":"b","password_confirmation":"c"})");
  EXPECT_EQ(json::dump(AppUpdateRq{"WINDOWS", "2.7.3"}.toJson()),
            R"({"type":"WINDOWS","version":"2.7.3"})");
}

// All three members are needed in their exact kinds. Here null is an error and does not count as
// absent, unlike in the answers above, and 1 does not pass for true.
TEST(DomainRuleStore, RoundTripAndStrictReadBack) {
  DomainRule rule{"example.test", true, false};
  EXPECT_EQ(rule.toStringJson(), R"({"domain":"example.test","direct":true,"block":false})");
  EXPECT_EQ(DomainRule::fromStringJson(rule.toStringJson()), rule);
  EXPECT_THROW(DomainRule::fromStringJson(R"({"domain":"a","direct":null,"block":false})"),
               JsonTypeError);
  EXPECT_THROW(DomainRule::fromStringJson(R"({"domain":"a","direct":1,"block":false})"),
               JsonTypeError);
  EXPECT_THROW(DomainRule::fromStringJson(R"({"direct":true,"block":false})"), JsonTypeError);
  EXPECT_THROW(DomainRule::fromStringJson("not json"), JsonFormatError);
  // Nesting beyond the bound is refused as a document that cannot be read, not followed.
  EXPECT_THROW(DomainRule::fromStringJson(std::string(60000, '[') + std::string(60000, ']')),
               JsonFormatError);
}

// An array is taken as the outbounds alone, so `toJson(true)` wraps it under "outbounds"; an
// object is taken as a whole configuration and comes out unchanged. Without the argument, each
// part is written as a string that itself holds JSON, which is why its quotes are escaped.
TEST(V2rayCoreConfigForms, ArrayOfOutboundsAndWholeConfiguration) {
  auto fromArray = wrapCustomFieldToV2rayCore(json::parse(R"([{"tag":"proxy"}])"));
  ASSERT_TRUE(fromArray);
  EXPECT_EQ(fromArray->customOutbounds.dump(), R"([{"tag":"proxy"}])");
  EXPECT_FALSE(fromArray->customRouting);
  EXPECT_EQ(json::dump(fromArray->toJson(true)), R"({"outbounds":[{"tag":"proxy"}]})");
  EXPECT_EQ(json::dump(fromArray->toJson()), R"({"customOutbounds":"[{\"tag\":\"proxy\"}]"})");

  auto whole = wrapCustomFieldToV2rayCore(json::parse(R"({"outbounds":[],"log":{}})"));
  // Routing set beside a whole configuration does not appear in the `toJson(true)` text, only in
  // the stored form.
  whole->customRouting = Json::object();
  EXPECT_EQ(json::dump(whole->toJson(true)), R"({"outbounds":[],"log":{}})");
  EXPECT_EQ(json::dump(whole->toJson()),
            R"({"customOutbounds":"{\"outbounds\":[],\"log\":{}}","customRouting":"{}"})");
  // A text with a byte that is not valid UTF-8 gives no configuration, and does so without
  // throwing.
  EXPECT_FALSE(wrapCustomFieldToV2rayCore(Json(std::string("\xff"))));
}

// Unset members are left out, not written as null. The kinds are strict in both directions:
// "sampling" refuses a text, and "interval" refuses a number.
TEST(PingConfigForm, WritesOnlyWhatIsSet) {
  EXPECT_EQ(json::dump(PingConfig::fromJson(json::parse(R"({"sampling": 3})")).toJson()),
            R"({"sampling":3})");
  EXPECT_THROW(PingConfig::fromJson(json::parse(R"({"sampling": "3"})")), JsonTypeError);
  EXPECT_THROW(PingConfig::fromJson(json::parse(R"({"interval": 10})")), JsonTypeError);
}

}  // namespace
}  // namespace app
