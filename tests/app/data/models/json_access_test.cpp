/*
 * Checks the readers that take a member out of a JSON object and insist on its kind, in two forms:
 * over a parsed Json value and over a FastDocument. A table first fixes what the Json readers give
 * for each kind, and small tests fix object lists, parse errors and dumping. The Json readers then
 * serve as the reference: FastMembers must give the same answer for each document, reader and key
 * tried. A last test covers the key comparison by itself, at each length up to the limit.
 */
#include "app/data/models/json_access.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/data/models/json_access_fast.h"

namespace app {
namespace {

// Absent covers both a missing member and one that is null, since the readers give an empty
// optional for either. TypeError stands for a thrown JsonTypeError.
enum class Outcome { Value, Absent, TypeError };

// One row: read "v" from `document` with the reader named. `runReader` compares the name as text,
// so it has to be spelled exactly as in the list beside the field.
struct KindCase {
  const char* document;  // {"v": ...}
  const char* reader;    // string, int, bool, object, list, any
  Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; without it a row would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.document << " as " << c.reader; }

// Calls the one reader whose name matches and reduces its result to an Outcome. For {"v": 5.0} as
// int, `optInt` throws and the outcome is TypeError; for {"v": null} it returns an empty optional
// and the outcome is Absent.
Outcome runReader(const KindCase& c) {
  Json doc = json::parse(c.document);
  std::string r = c.reader;
  try {
    bool present = false;
    if (r == "string") present = json::optString(doc, "v").has_value();
    if (r == "int") present = json::optInt(doc, "v").has_value();
    if (r == "bool") present = json::optBool(doc, "v").has_value();
    if (r == "object") present = json::optObject(doc, "v").has_value();
    if (r == "list") present = json::optList(doc, "v").has_value();
    if (r == "any") present = json::optAny(doc, "v").has_value();
    return present ? Outcome::Value : Outcome::Absent;
  } catch (const JsonTypeError&) {
    return Outcome::TypeError;
  }
}

class KindStrictness : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindStrictness, ReadsOnlyTheDeclaredKind) {
  EXPECT_EQ(runReader(GetParam()), GetParam().outcome)
      << GetParam().document << " as " << GetParam().reader;
}

// Nothing is converted: 5.0 is not an int although it is whole, 0 is not a bool and "5" is not a
// number. 18446744073709551615 is 2^64 - 1, an integer too large for a signed 64-bit value, so it
// is a type error rather than a wrapped number.
INSTANTIATE_TEST_SUITE_P(Table, KindStrictness,
                         ::testing::Values(KindCase{R"({"v": 5})", "int", Outcome::Value},
                                           KindCase{R"({"v": 5.0})", "int", Outcome::TypeError},
                                           KindCase{R"({"v": "5"})", "int", Outcome::TypeError},
                                           KindCase{R"({"v": true})", "int", Outcome::TypeError},
                                           KindCase{R"({"v": 18446744073709551615})", "int",
                                                    Outcome::TypeError},
                                           KindCase{R"({"v": -3})", "int", Outcome::Value},
                                           KindCase{R"({})", "int", Outcome::Absent},
                                           KindCase{R"({"v": null})", "int", Outcome::Absent},
                                           KindCase{R"({"v": "x"})", "string", Outcome::Value},
                                           KindCase{R"({"v": 1})", "string", Outcome::TypeError},
                                           KindCase{R"({"v": null})", "string", Outcome::Absent},
                                           KindCase{R"({"v": false})", "bool", Outcome::Value},
                                           KindCase{R"({"v": 0})", "bool", Outcome::TypeError},
                                           KindCase{R"({"v": "true"})", "bool", Outcome::TypeError},
                                           KindCase{R"({"v": {}})", "object", Outcome::Value},
                                           KindCase{R"({"v": []})", "object", Outcome::TypeError},
                                           KindCase{R"({"v": []})", "list", Outcome::Value},
                                           KindCase{R"({"v": {}})", "list", Outcome::TypeError},
                                           KindCase{R"({"v": 1.5})", "any", Outcome::Value},
                                           KindCase{R"({"v": null})", "any", Outcome::Absent}));

// A null list is absent, as for the other readers. A single item that is not an object fails the
// whole list instead of being skipped, and an object is not taken as a list of one.
TEST(JsonAccess, ObjectListsMustHoldObjects) {
  auto readId = [](const Json& item) { return item.at("id").get<int>(); };
  EXPECT_EQ(json::optObjectList<int>(json::parse(R"({"l": [{"id": 1}, {"id": 2}]})"), "l", readId),
            (std::vector<int>{1, 2}));
  EXPECT_FALSE(json::optObjectList<int>(json::parse(R"({"l": null})"), "l", readId));
  EXPECT_THROW(json::optObjectList<int>(json::parse(R"({"l": [{"id": 1}, 2]})"), "l", readId),
               JsonTypeError);
  EXPECT_THROW(json::optObjectList<int>(json::parse(R"({"l": {"id": 1}})"), "l", readId),
               JsonTypeError);
}

// The keys are added as z, a, m and must come out in that order, not sorted. An empty optional is
// written as null rather than left out.
TEST(JsonAccess, ParseFailsWithFormatErrorAndWritersKeepOrder) {
  EXPECT_THROW(json::parse(""), JsonFormatError);
  EXPECT_THROW(json::parse("{\"a\":"), JsonFormatError);
  Json out = Json::object();
  out["z"] = 1;
  json::put(out, "a", std::optional<int>{});
  out["m"] = "x";
  EXPECT_EQ(json::dump(out), R"({"z":1,"a":null,"m":"x"})");
}

TEST(JsonAccess, DumpReplacesInvalidUtf8AndStrictDumpRefusesIt) {
  // The literal is split because "b" is a hex digit: joined up, the escape would swallow it. The
  // byte 0xFF cannot occur in UTF-8, so `dump` writes EF BF BD, the replacement character U+FFFD,
  // in its place. The expected text below is split for the same reason.
  Json bad = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(json::dump(bad),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_THROW(json::dumpStrict(bad), JsonFormatError);
}

// The keys of the table the tests below read by.
constexpr json::KeyTable kTestKeys{"v", "axbyc", "n", "aXXXbYYYc", "k0000000b1234567"};

// What a reader gives for `key`: the value as text, "absent" or "wrong kind".
template <class O, class K>
std::string readAs(const O& object, std::string_view reader, K key) {
  // Texts are quoted so that the string "5" and the number 5 look different; a bool comes out as 1
  // or 0.
  const auto shown = [](const auto& value) -> std::string {
    if (!value) return "absent";
    using T = std::decay_t<decltype(*value)>;
    if constexpr (std::is_same_v<T, RawJson>) {
      return value->dump();
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "\"" + *value + "\"";
    } else {
      return std::to_string(*value);
    }
  };
  try {
    if (reader == "string") return shown(json::optString(object, key));
    if (reader == "int") return shown(json::optInt(object, key));
    if (reader == "bool") return shown(json::optBool(object, key));
    if (reader == "object") return shown(json::optRawObject(object, key));
    if (reader == "list") return shown(json::optRawList(object, key));
    // What is left is "any", the last of the six reader names.
    return shown(json::optRawAny(object, key));
  } catch (const JsonTypeError&) {
    return "wrong kind";
  }
}

// An object read in one pass by the keys of a table gives, for every reader and key (in the
// table or not), what the reader of nlohmann's parse gives: the last of a repeated key, null as
// absent, a key that only looks like one of the table's told apart, the kind checked.
TEST(FastMembers, ReadsWhatTheJsonReadersRead) {
  // 42 members, far more than the table has keys, with "v" near the end. Each numbered member ends
  // in a comma, so the closing piece can follow directly.
  std::string many = "{";
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += R"("v":"last","w":7})";
  const std::string documents[] = {
      R"({"v": 5})",
      R"({"v": "x"})",
      R"({"v": true})",
      R"({"v": {"a": [1]}})",
      R"({"v": [1, "b"]})",
      R"({"v": null})",
      R"({})",
      R"({"v": 5.0})",
      R"({"v": 18446744073709551615})",
      R"({"v": 1, "v": "x"})",
      R"({"v": 1, "v": null})",
      R"({"v": null, "v": 2})",
      R"({"n": 1, "w": 2, "n": 3, "w": null})",
      R"({"axbyc": 1, "azbwc": 2})",
      R"({"azbwc": 2})",
      R"({"azbwc": 2, "axbyc": "a"})",
      R"({"aXXXbYYYc": 3, "aZZZbWWWc": 4, "k0000000b1234567": 7, "k0000000b9234567": 8})",
      R"({"aZZZbWWWc": 4, "k0000000b9234567": 8, "": 9})",
      R"([{"v": 1}])",
      R"("v")",
      many};
  const std::string_view readers[] = {"string", "int", "bool", "object", "list", "any"};
  // Some keys are in the table and others only resemble one. "azbwc" matches "axbyc" in length and
  // in its first, middle and last letters, and "k0000000b9234567" differs from its table key in
  // one character, at index 9.
  const std::string_view keys[] = {"v",
                                   "axbyc",
                                   "n",
                                   "w",
                                   "azbwc",
                                   "k39",
                                   "aXXXbYYYc",
                                   "aZZZbWWWc",
                                   "aYYYbYYYc",
                                   "",
                                   "k0000000b1234567",
                                   "k0000000b9234567"};
  for (const std::string& text : documents) {
    json::FastDocument document;
    ASSERT_TRUE(document.parse(text)) << text;
    const Json parsed = json::parse(text);
    // Building this from a root that is not an object must not throw; the readers report the wrong
    // kind later, when asked.
    const json::FastMembers<kTestKeys> members(json::FastValue::root(document));
    for (const std::string_view reader : readers) {
      for (const std::string_view key : keys) {
        SCOPED_TRACE(text + " as " + std::string(reader) + " of " + std::string(key));
        // For a list or a text as root the expected answer is given directly, without asking the
        // Json readers.
        const std::string expected =
            parsed.is_object() ? readAs(parsed, reader, key) : std::string("wrong kind");
        EXPECT_EQ(readAs(members, reader, json::FastKey(key)), expected);
      }
    }
  }
}

// Keys are compared in a few overlapping words chosen from their length: for every length a
// table allows, a copy of the key elsewhere is the same key, and a change to any one of its
// bytes, or one byte more or less, makes another.
TEST(FastMembers, KeysOfEveryLengthAreToldApartAtEachByte) {
  // A fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (std::size_t n = 0; n <= json::detail::kMaxKeyLength; ++n) {
    std::string key(n, '\0');
    for (char& c : key) c = static_cast<char>('a' + random() % 26);
    const std::string copy = key + "#";  // another buffer, with a byte after the key
    EXPECT_TRUE(json::detail::sameKey(key, std::string_view(copy).substr(0, n))) << key;
    EXPECT_FALSE(json::detail::sameKey(key, copy)) << key;
    // The empty key has nothing shorter, and `substr(1)` on it would throw.
    if (n > 0) {
      EXPECT_FALSE(json::detail::sameKey(key, std::string_view(key).substr(1))) << key;
    }
    for (std::size_t at = 0; at < n; ++at) {
      std::string changed = key;
      // Flipping one bit guarantees a different byte, which drawing a random new byte would not.
      changed[at] = static_cast<char>(changed[at] ^ (1 << (random() % 8)));
      EXPECT_FALSE(json::detail::sameKey(key, changed)) << key << " changed at " << at;
    }
  }
}

}  // namespace
}  // namespace app
