/*
 * Strict access to JSON values for the model readers. The typed accessors go through member, which
 * treats null as missing, and then check the kind, reporting a mismatch through wrongKind as a
 * JsonTypeError. Some return copies and others return pointers or views into the document, which
 * must outlive them.
 */
#include "app/data/models/json_access.h"

#include "app/core/utils/json_limits.h"

namespace app::json {

namespace {

const char* kindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::boolean:
      return "a boolean";
    // Separate cases because the library stores integers as signed or unsigned, a difference the
    // message does not need.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a real number";
    default:
      return "a binary value";
  }
}

// Never returns, which is why optInt can end with a call to it. A text under "port" read by optInt
// gives: "port" should be an integer but is a text.
[[noreturn]] void wrongKind(std::string_view key, std::string_view wanted, const Json& v) {
  throw JsonTypeError("\"" + std::string(key) + "\" should be " + std::string(wanted) + " but is " +
                      kindName(v));
}

}  // namespace

Json parse(std::string_view text) {
  // parseBounded reports failure by an empty result, which becomes the exception callers expect
  // here.
  std::optional<Json> value = parseBounded(text);
  if (!value) throw JsonFormatError("not a JSON document");
  return std::move(*value);
}

std::string dump(const Json& value) {
  // An indent of -1 keeps the text on one line, and the replace handler substitutes invalid UTF-8
  // instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpStrict(const Json& value) {
  try {
    // The default error handler throws on invalid UTF-8; the library's exception is turned into
    // JsonFormatError so that callers need to catch only the project's own type.
    return value.dump();
  } catch (const Json::exception& e) {
    throw JsonFormatError(e.what());
  }
}

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) wrongKind(what, "an object", value);
  return value;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) wrongKind("document", "an object", object);
  auto it = object.find(key);
  // Missing and null are made equal here, so the accessors built on this cannot tell them apart.
  if (it == object.end() || it->is_null()) return nullptr;
  // Points into `object`, so it is valid only while that object lives and the member is not moved
  // or removed.
  return &*it;
}

std::optional<std::string> optString(const Json& object, std::string_view key) {
  const auto text = optStringView(object, key);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<CompactText> optText(const Json& object, std::string_view key) {
  const auto text = optStringView(object, key);
  if (!text) return std::nullopt;
  return CompactText(*text);
}

std::optional<std::string_view> optStringView(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a text", *v);
  // Bound by reference so that the view refers to the text inside the document and not to a
  // temporary copy.
  return v->get_ref<const std::string&>();
}

std::optional<std::int64_t> optInt(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  // is_number_integer is also true for unsigned values, so those are excluded here and get the
  // range check below.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    // 9223372036854775807 still fits; one more would turn negative in the cast, so it falls
    // through to the throw. A real number such as 1.0 ends there too.
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
  }
  wrongKind(key, "an integer", *v);
}

std::optional<bool> optBool(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongKind(key, "a boolean", *v);
  return v->get<bool>();
}

// Copies the whole subtree; objectMember makes the same check without the copy.
std::optional<Json> optObject(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) wrongKind(key, "an object", *v);
  return *v;
}

std::optional<Json> optList(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongKind(key, "a list", *v);
  return *v;
}

const Json* objectMember(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (v && !v->is_object()) wrongKind(key, "an object", *v);
  return v;
}

const Json* listMember(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (v && !v->is_array()) wrongKind(key, "a list", *v);
  return v;
}

std::optional<Json> optAny(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  return *v;
}

namespace {
// Moves the value into its wrapper, so the only deep copy is the one the accessor made.
std::optional<RawJson> raw(std::optional<Json> value) {
  if (!value) return std::nullopt;
  return RawJson(std::move(*value));
}
}  // namespace

std::optional<RawJson> optRawObject(const Json& object, std::string_view key) {
  return raw(optObject(object, key));
}

std::optional<RawJson> optRawList(const Json& object, std::string_view key) {
  return raw(optList(object, key));
}

std::optional<RawJson> optRawAny(const Json& object, std::string_view key) {
  return raw(optAny(object, key));
}

std::optional<RawJson> optEncodable(const Json& object, std::string_view key) {
  std::optional<RawJson> value = optRawAny(object, key);
  // An unencodable value looks the same as a missing one to the caller, and nothing is thrown for
  // it.
  if (value && !value->encodable()) return std::nullopt;
  return value;
}

}  // namespace app::json
