#include "app/data/models/json_access_fast.h"

#include "app/core/utils/fast_json.h"

namespace app::json {

namespace {

using Type = simdjson::dom::element_type;

const char* kindName(const FastValue& v) {
  switch (v.type()) {
    case Type::NULL_VALUE:
      return "null";
    case Type::OBJECT:
      return "an object";
    case Type::ARRAY:
      return "a list";
    case Type::STRING:
      return "a text";
    case Type::BOOL:
      return "a boolean";
    case Type::INT64:
    case Type::UINT64:
      return "an integer";
    case Type::DOUBLE:
      return "a real number";
  }
  return "a value";
}

[[noreturn]] void wrongKind(std::string_view key, std::string_view wanted, const FastValue& v) {
  throw JsonTypeError("\"" + std::string(key) + "\" should be " + std::string(wanted) + " but is " +
                      kindName(v));
}

}  // namespace

bool isObject(const FastValue& value) { return value.is_object(); }
bool isArray(const FastValue& value) { return value.is_array(); }
simdjson::dom::array items(const FastValue& list) { return list.get_array().value_unsafe(); }
std::size_t size(const FastValue& value) {
  if (value.is_array()) return value.get_array().value_unsafe().size();
  if (value.is_object()) return value.get_object().value_unsafe().size();
  return 0;
}

const FastValue& requireObject(const FastValue& value, std::string_view what) {
  if (!value.is_object()) wrongKind(what, "an object", value);
  return value;
}

std::optional<FastValue> member(const FastValue& object, std::string_view key) {
  if (!object.is_object()) wrongKind("document", "an object", object);
  std::optional<FastValue> found;
  const simdjson::dom::object fields = object.get_object().value_unsafe();
  for (const auto field : fields) {
    if (field.key == key) found = field.value;  // the last one wins
  }
  if (!found || found->is_null()) return std::nullopt;
  return found;
}

std::optional<std::string> optString(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a text", *v);
  return std::string(v->get_string().value_unsafe());
}

std::optional<std::int64_t> optInt(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64().value_unsafe();
  wrongKind(key, "an integer", *v);
}

std::optional<bool> optBool(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_bool()) wrongKind(key, "a boolean", *v);
  return v->get_bool().value_unsafe();
}

Json toJson(const FastValue& value) { return toOrdered(value); }

std::optional<Json> optObject(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) wrongKind(key, "an object", *v);
  return toJson(*v);
}

std::optional<Json> optList(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongKind(key, "a list", *v);
  return toJson(*v);
}

std::optional<FastValue> objectMember(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (v && !v->is_object()) wrongKind(key, "an object", *v);
  return v;
}

std::optional<FastValue> listMember(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (v && !v->is_array()) wrongKind(key, "a list", *v);
  return v;
}

std::optional<Json> optAny(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  return toJson(*v);
}

std::string dumpStrict(const FastValue& value) { return dumpStrict(toJson(value)); }

}  // namespace app::json
