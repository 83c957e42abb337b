#include "app/data/models/json_access_fast.h"

#include "app/core/utils/fast_json.h"

namespace app::json {

namespace {

using Type = simdjson::dom::element_type;

const char* kindName(const simdjson::dom::element& v) {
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

[[noreturn]] void wrongKind(std::string_view key, std::string_view wanted,
                            const simdjson::dom::element& v) {
  throw JsonTypeError("\"" + std::string(key) + "\" should be " + std::string(wanted) + " but is " +
                      kindName(v));
}

}  // namespace

bool isObject(const FastValue& value) { return value.element.is_object(); }
bool isArray(const FastValue& value) { return value.element.is_array(); }
FastItems items(const FastValue& list) {
  return {list.element.get_array().value_unsafe(), list.document};
}
std::size_t size(const FastValue& value) {
  if (value.element.is_array()) return value.element.get_array().value_unsafe().size();
  if (value.element.is_object()) return value.element.get_object().value_unsafe().size();
  return 0;
}

const FastValue& requireObject(const FastValue& value, std::string_view what) {
  if (!value.element.is_object()) wrongKind(what, "an object", value.element);
  return value;
}

std::optional<FastValue> member(const FastValue& object, std::string_view key) {
  if (!object.element.is_object()) wrongKind("document", "an object", object.element);
  std::optional<simdjson::dom::element> found;
  const simdjson::dom::object fields = object.element.get_object().value_unsafe();
  for (const auto field : fields) {
    if (field.key == key) found = field.value;  // the last one wins
  }
  if (!found || found->is_null()) return std::nullopt;
  return FastValue{*found, object.document};
}

std::optional<std::string> optString(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->element.is_string()) wrongKind(key, "a text", v->element);
  return std::string(v->element.get_string().value_unsafe());
}

std::optional<std::int64_t> optInt(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (v->element.is_int64()) return v->element.get_int64().value_unsafe();
  wrongKind(key, "an integer", v->element);
}

std::optional<bool> optBool(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->element.is_bool()) wrongKind(key, "a boolean", v->element);
  return v->element.get_bool().value_unsafe();
}

Json toJson(const FastValue& value) { return toOrdered(value.element); }

std::optional<Json> optObject(const FastValue& object, std::string_view key) {
  const auto v = objectMember(object, key);
  if (!v) return std::nullopt;
  return toJson(*v);
}

std::optional<Json> optList(const FastValue& object, std::string_view key) {
  const auto v = listMember(object, key);
  if (!v) return std::nullopt;
  return toJson(*v);
}

std::optional<FastValue> objectMember(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (v && !v->element.is_object()) wrongKind(key, "an object", v->element);
  return v;
}

std::optional<FastValue> listMember(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (v && !v->element.is_array()) wrongKind(key, "a list", v->element);
  return v;
}

std::optional<Json> optAny(const FastValue& object, std::string_view key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  return toJson(*v);
}

namespace {
std::optional<RawJson> raw(const std::optional<FastValue>& value) {
  if (!value) return std::nullopt;
  // A value known without its document is converted, as nothing would keep it alive.
  if (!value->document || !*value->document) return RawJson(toOrdered(value->element));
  return RawJson(*value->document, value->element);
}
}  // namespace

std::optional<RawJson> optRawObject(const FastValue& object, std::string_view key) {
  return raw(objectMember(object, key));
}

std::optional<RawJson> optRawList(const FastValue& object, std::string_view key) {
  return raw(listMember(object, key));
}

std::optional<RawJson> optRawAny(const FastValue& object, std::string_view key) {
  return raw(member(object, key));
}

std::string dumpStrict(const FastValue& value) { return dumpCompact(value.element); }

}  // namespace app::json
