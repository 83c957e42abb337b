#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/utils/compact_text.h"
#include "app/core/utils/json_errors.h"
#include "app/core/utils/made_in_place.h"
#include "app/core/utils/raw_json.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace json {
// A value of a document parsed by simdjson (app/core/utils/fast_json.h). The model readers take
// it as well as Json; json_access_fast.h defines it and holds the same accessors for it.
struct FastValue;
}  // namespace json

// Strict readers over a JSON object: a missing or null member is absent; a member of another
// kind throws JsonTypeError. Nothing is converted silently.
namespace json {

// Parses JSON text without exceptions from the parser; throws JsonFormatError when the text is
// not one JSON document.
Json parse(std::string_view text);

// Compact JSON text; invalid UTF-8 is replaced rather than thrown on.
std::string dump(const Json& value);

// Compact JSON text; throws JsonFormatError on text that is not valid UTF-8.
std::string dumpStrict(const Json& value);

// Throws JsonTypeError unless `value` is an object; `what` names the model in the message.
const Json& requireObject(const Json& value, std::string_view what);

// The member, or nullptr when it is missing or null. `object` must be an object.
const Json* member(const Json& object, std::string_view key);

std::optional<std::string> optString(const Json& object, std::string_view key);
// optString without copying: valid while `object` is.
std::optional<std::string_view> optStringView(const Json& object, std::string_view key);
// optString as the texts a server keeps.
std::optional<CompactText> optText(const Json& object, std::string_view key);
std::optional<std::int64_t> optInt(const Json& object, std::string_view key);
std::optional<bool> optBool(const Json& object, std::string_view key);
// An object member, kept as read.
std::optional<Json> optObject(const Json& object, std::string_view key);
// A list member, kept as read (items of any kind).
std::optional<Json> optList(const Json& object, std::string_view key);
// An object or list member without copying it (nullptr when absent).
const Json* objectMember(const Json& object, std::string_view key);
const Json* listMember(const Json& object, std::string_view key);
// Any non-null value, kept as read.
std::optional<Json> optAny(const Json& object, std::string_view key);
// The same three for values the models keep as RawJson.
std::optional<RawJson> optRawObject(const Json& object, std::string_view key);
std::optional<RawJson> optRawList(const Json& object, std::string_view key);
std::optional<RawJson> optRawAny(const Json& object, std::string_view key);
// optRawAny, absent when the value cannot be written as JSON text (text that is not UTF-8).
std::optional<RawJson> optEncodable(const Json& object, std::string_view key);

// Kind tests and list items, the same for both value types (json_access_fast.h has the others).
inline bool isObject(const Json& value) { return value.is_object(); }
inline bool isArray(const Json& value) { return value.is_array(); }
inline const Json& items(const Json& list) { return list; }
inline std::size_t size(const Json& value) { return value.size(); }

// A list whose items must all be objects, each read with `read`.
template <class T, class Read>
std::optional<std::vector<T>> optObjectList(const Json& object, std::string_view key, Read read) {
  const Json* list = member(object, key);
  if (!list) return std::nullopt;
  if (!list->is_array())
    throw JsonTypeError(std::string("\"") + std::string(key) + "\" is not a list");
  std::vector<T> out;
  out.reserve(list->size());
  for (const Json& item : *list) {
    if (!item.is_object()) {
      throw JsonTypeError(std::string("an item of \"") + std::string(key) + "\" is not an object");
    }
    out.emplace_back(MadeInPlace{[&] { return read(item); }});
  }
  return out;
}

// Writers: an absent value is written as null.
template <class T>
void put(Json& object, const char* key, const std::optional<T>& value) {
  if (value) {
    object[key] = *value;
  } else {
    object[key] = nullptr;
  }
}

inline void put(Json& object, const char* key, const std::optional<CompactText>& value) {
  object[key] = value ? Json(value->str()) : Json(nullptr);
}

inline void put(Json& object, const char* key, const std::optional<RawJson>& value) {
  object[key] = value ? value->value() : Json(nullptr);
}

// An empty object with room for `members` members. An insertion-ordered object is a vector
// whose items (their key const) are copied, not moved, when it grows: an object that takes a
// large member before others is made with room for them all.
inline Json objectWithRoom(std::size_t members) {
  Json out = Json::object();
  out.get_ref<Json::object_t&>().reserve(members);
  return out;
}

template <class T, class Write>
Json listToJson(const std::vector<T>& items, Write write) {
  Json list = Json::array();
  for (const T& item : items) list.push_back(write(item));
  return list;
}

}  // namespace json
}  // namespace app
