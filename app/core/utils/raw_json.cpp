#include "app/core/utils/raw_json.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_errors.h"

namespace app {

static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
static_assert(sizeof(simdjson::dom::element) <= 16 && alignof(simdjson::dom::element) <= 8);

RawJson::RawJson(nlohmann::ordered_json value)
    : owned_(std::make_shared<const nlohmann::ordered_json>(std::move(value))) {}

RawJson::RawJson(std::shared_ptr<const simdjson::dom::document> document,
                 const simdjson::dom::element& element)
    : document_(std::move(document)) {
  std::memcpy(element_, &element, sizeof element);
}

simdjson::dom::element RawJson::element() const {
  simdjson::dom::element out;
  std::memcpy(&out, element_, sizeof out);
  return out;
}

nlohmann::ordered_json RawJson::value() const {
  if (owned_) return *owned_;
  return json::toOrdered(element());
}

std::string RawJson::dump() const {
  if (!owned_) return json::dumpCompact(element());
  try {
    return owned_->dump();
  } catch (const nlohmann::ordered_json::exception& e) {
    throw JsonFormatError(e.what());
  }
}

bool RawJson::encodable() const {
  if (!owned_) return true;
  try {
    (void)owned_->dump();
    return true;
  } catch (const nlohmann::ordered_json::exception&) {
    return false;
  }
}

bool RawJson::isObject() const { return owned_ ? owned_->is_object() : element().is_object(); }

bool RawJson::isArray() const { return owned_ ? owned_->is_array() : element().is_array(); }

}  // namespace app
