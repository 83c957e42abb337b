/*
 * Keeps a JSON value in one of two forms behind one interface: an nlohmann value of its own, or an
 * element of a shared simdjson document. Each query first asks owned() which form it has, then
 * works on that value or on the element rebuilt from its bytes.
 */
#include "app/core/utils/raw_json.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_errors.h"

namespace app {

// The element goes in and out of element_ by memcpy, which needs a trivially copyable type that
// fits the 16 bytes and their alignment.
static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
static_assert(sizeof(simdjson::dom::element) <= 16 && alignof(simdjson::dom::element) <= 8);

RawJson::RawJson(nlohmann::ordered_json value)
    : keep_(std::make_shared<const nlohmann::ordered_json>(std::move(value))) {}

RawJson::RawJson(std::shared_ptr<const simdjson::dom::document> document,
                 const simdjson::dom::element& element)
    : keep_(std::move(document)) {
  // A smaller element leaves the remaining bytes at their initial zero, so owned() can read both
  // words.
  std::memcpy(element_, &element, sizeof element);
}

const nlohmann::ordered_json* RawJson::owned() const {
  std::uint64_t words[2];
  std::memcpy(words, element_, sizeof words);
  if ((words[0] | words[1]) != 0) return nullptr;
  // keep_ has lost its type; the cast holds because zero words mean the first constructor filled
  // it.
  return static_cast<const nlohmann::ordered_json*>(keep_.get());
}

simdjson::dom::element RawJson::element() const {
  simdjson::dom::element out;
  std::memcpy(&out, element_, sizeof out);
  return out;
}

nlohmann::ordered_json RawJson::value() const {
  if (const auto* held = owned()) return *held;
  return json::toOrdered(element());
}

std::string RawJson::dump() const {
  const auto* held = owned();
  if (!held) return json::dumpCompact(element());
  try {
    // nlohmann throws on invalid UTF-8; callers see it as JsonFormatError.
    return held->dump();
  } catch (const nlohmann::ordered_json::exception& e) {
    throw JsonFormatError(e.what());
  }
}

// For a held value this writes the whole text and discards it, so it costs as much as dump().
bool RawJson::encodable() const {
  const auto* held = owned();
  if (!held) return true;
  try {
    (void)held->dump();
    return true;
  } catch (const nlohmann::ordered_json::exception&) {
    return false;
  }
}

bool RawJson::isObject() const {
  const auto* held = owned();
  return held ? held->is_object() : element().is_object();
}

bool RawJson::isArray() const {
  const auto* held = owned();
  return held ? held->is_array() : element().is_array();
}

}  // namespace app
