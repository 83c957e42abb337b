/*
 * Looks up members of simdjson values by name, checks their kind and hands them out as C++ values,
 * Json or RawJson. The accessors that take a text key share one path: member() walks the object, a
 * template such as intOf checks the kind, and, where JSON is to be kept, converted() or
 * detail::raw() finishes the job. The MemberValues constructor serves the indexed path instead,
 * sorting an object's values into numbered slots in a single walk so that later finds of table
 * keys need no search. Both paths treat null as absent and report a wrong kind through
 * detail::wrongKind, which throws JsonTypeError.
 */
#include "app/data/models/json_access_fast.h"

#include <cstring>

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

}  // namespace

// The result shares the document where there is one, so conversion can wait. Two different gaps
// lead to an immediate conversion instead: a FastValue with a null document pointer, and a
// SharedDocument that itself tests false.
std::optional<RawJson> detail::raw(const std::optional<FastValue>& value) {
  if (!value) return std::nullopt;
  // A value known without its document is converted, as nothing would keep it alive.
  if (!value->document || !*value->document) return RawJson(toOrdered(value->element));
  return RawJson(*value->document, value->element);
}

// With key "days", wanted "an integer" and the JSON value "7", the message reads: "days" should be
// an integer but is a text.
[[noreturn]] void detail::wrongKind(std::string_view key, std::string_view wanted,
                                    const simdjson::dom::element& v) {
  throw JsonTypeError("\"" + std::string(key) + "\" should be " + std::string(wanted) + " but is " +
                      kindName(v));
}

bool isObject(const FastValue& value) { return value.element.is_object(); }
bool isArray(const FastValue& value) { return value.element.is_array(); }
// The list must already be known to be an array, for instance through isArray: value_unsafe skips
// the error check, so another kind would give a meaningless array.
FastItems items(const FastValue& list) {
  return {list.element.get_array().value_unsafe(), list.document};
}
// Counts items of a list or members of an object; a scalar or null gives 0 and does not throw.
std::size_t size(const FastValue& value) {
  if (value.element.is_array()) return value.element.get_array().value_unsafe().size();
  if (value.element.is_object()) return value.element.get_object().value_unsafe().size();
  return 0;
}

const FastValue& requireObject(const FastValue& value, std::string_view what) {
  if (!value.element.is_object()) detail::wrongKind(what, "an object", value.element);
  return value;
}

// Building an index from a non-object does not throw, so this is where a reader can reject one
// under its own name; a later find would call it just "document".
const detail::MemberValues& requireObject(const detail::MemberValues& object,
                                          std::string_view what) {
  requireObject(object.value(), what);
  return object;
}

std::optional<FastValue> member(const FastValue& object, std::string_view key) {
  if (!object.element.is_object()) detail::wrongKind("document", "an object", object.element);
  std::optional<simdjson::dom::element> found;
  const simdjson::dom::object fields = object.element.get_object().value_unsafe();
  // The walk cannot stop at the first match, because a later duplicate replaces it, and null is
  // judged only afterwards: {"a":1,"a":null} gives nothing, while {"a":null,"a":2} gives 2.
  for (const auto field : fields) {
    if (field.key == key) found = field.value;  // the last one wins
  }
  if (!found || found->is_null()) return std::nullopt;
  return FastValue{*found, object.document};
}

namespace {

// The key's text, to name it in an error.
std::string_view textOf(std::string_view key) { return key; }

// The accessors, written once for both kinds of object.
template <class O, class K>
std::optional<std::string_view> stringViewOf(const O& object, const K& key) {
  // The returned view points into the document's storage and must not outlive it; stringOf makes
  // the copy that callers keep.
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->element.is_string()) detail::wrongKind(textOf(key), "a text", v->element);
  return v->element.get_string().value_unsafe();
}

template <class O, class K>
std::optional<std::string> stringOf(const O& object, const K& key) {
  const auto text = stringViewOf(object, key);
  if (!text) return std::nullopt;
  // Passing the length keeps a zero byte inside the text, which a copy from a bare pointer would
  // cut short.
  return std::optional<std::string>(std::in_place, text->data(), text->size());
}

template <class O, class K>
std::optional<std::int64_t> intOf(const O& object, const K& key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  // A real number such as 5.0 is refused, not rounded, and so is an integer too large for int64.
  // The function may end without a return because wrongKind never comes back.
  if (v->element.is_int64()) return v->element.get_int64().value_unsafe();
  detail::wrongKind(textOf(key), "an integer", v->element);
}

template <class O, class K>
std::optional<bool> boolOf(const O& object, const K& key) {
  const auto v = member(object, key);
  if (!v) return std::nullopt;
  if (!v->element.is_bool()) detail::wrongKind(textOf(key), "a boolean", v->element);
  return v->element.get_bool().value_unsafe();
}

template <class O, class K>
std::optional<FastValue> objectOf(const O& object, const K& key) {
  // A missing or null member passes through as nullopt; only a value that is present can have the
  // wrong kind.
  const auto v = member(object, key);
  if (v && !v->element.is_object()) detail::wrongKind(textOf(key), "an object", v->element);
  return v;
}

template <class O, class K>
std::optional<FastValue> listOf(const O& object, const K& key) {
  const auto v = member(object, key);
  if (v && !v->element.is_array()) detail::wrongKind(textOf(key), "a list", v->element);
  return v;
}

std::optional<Json> converted(const std::optional<FastValue>& value) {
  if (!value) return std::nullopt;
  return toJson(*value);
}

}  // namespace

detail::MemberValues::MemberValues(const FastValue& value, const KeyTable& keys)
    : value_(value), isObject_(value.element.is_object()) {
  // Leaves found_ at 0 and isObject_ false, and find tests isObject_ first, so a lookup throws and
  // does not report the member as absent.
  if (!isObject_) return;
  const simdjson::dom::object fields = value.element.get_object().value_unsafe();
  // The key and value taken from the iterator, not as a pair: the pair's value, written to
  // memory in halves and read back whole, would stall each copy.
  for (auto at = fields.begin(), end = fields.end(); at != end; ++at) {
    const std::string_view key = at.key();
    const std::size_t number = keys.numberOf(key, keyHash(key));
    // Keys outside the table are not kept here; a lookup of one goes to findOutside.
    if (number >= KeyTable::kMaxKeys) continue;
    // A key given again: its last value wins, a null one as absent.
    const simdjson::dom::element member = at.value();
    // The slots start uninitialised, so the bit in found_ alone tells whether one may be read. For
    // key number 3, a first value sets found_ to 8 and a later null brings it back to 0, hiding
    // the value from find.
    values_.at[number] = member;
    if (member.type() == simdjson::dom::element_type::NULL_VALUE) {
      found_ &= ~(1u << number);
    } else {
      found_ |= 1u << number;
    }
  }
}

// Costs a full walk of the object at each call, so keys that are read often belong in the table.
std::optional<FastValue> detail::MemberValues::findOutside(const FastKey& key) const {
  return member(value_, key.text);
}

void detail::MemberValues::notAnObject() const {
  detail::wrongKind("document", "an object", value_.element);
}

Json toJson(const FastValue& value) { return toOrdered(value.element); }

std::optional<std::string> optString(const FastValue& o, std::string_view k) {
  return stringOf(o, k);
}
std::optional<std::int64_t> optInt(const FastValue& o, std::string_view k) { return intOf(o, k); }
std::optional<bool> optBool(const FastValue& o, std::string_view k) { return boolOf(o, k); }
std::optional<FastValue> objectMember(const FastValue& o, std::string_view k) {
  return objectOf(o, k);
}
std::optional<FastValue> listMember(const FastValue& o, std::string_view k) { return listOf(o, k); }

std::optional<Json> optObject(const FastValue& o, std::string_view k) {
  return converted(objectOf(o, k));
}
std::optional<Json> optList(const FastValue& o, std::string_view k) {
  return converted(listOf(o, k));
}
// Accepts a value of any kind; a missing member and a null one cannot be told apart in the result.
std::optional<Json> optAny(const FastValue& o, std::string_view k) {
  return converted(member(o, k));
}

std::optional<RawJson> optRawObject(const FastValue& o, std::string_view k) {
  return detail::raw(objectOf(o, k));
}
std::optional<RawJson> optRawList(const FastValue& o, std::string_view k) {
  return detail::raw(listOf(o, k));
}
std::optional<RawJson> optRawAny(const FastValue& o, std::string_view k) {
  return detail::raw(member(o, k));
}

std::string dumpStrict(const FastValue& value) { return dumpCompact(value.element); }

}  // namespace app::json
