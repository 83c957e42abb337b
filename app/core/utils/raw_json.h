#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace simdjson::dom {
class document;
class element;
}  // namespace simdjson::dom

namespace app {

// A JSON value the models keep as it was read (a server's configuration, its translations).
// Read from a large document it stays a reference into the shared parsed document, so reading
// thousands of servers converts nothing; it is converted when asked for. Copies are cheap and
// share the value, which never changes.
class RawJson {
 public:
  // Holds its own copy of `value`.
  RawJson(nlohmann::ordered_json value);  // NOLINT(google-explicit-constructor): reads as Json
  // Refers to `element` of `document`, which it keeps alive.
  RawJson(std::shared_ptr<const simdjson::dom::document> document,
          const simdjson::dom::element& element);

  // The insertion-ordered value, as nlohmann's parse of the same text gives it.
  nlohmann::ordered_json value() const;
  // Compact JSON text; throws JsonFormatError for a held text that is not valid UTF-8.
  std::string dump() const;
  // Whether dump() succeeds. A value of a parsed document always can: the parse checked its
  // text and bounds.
  bool encodable() const;
  bool isObject() const;
  bool isArray() const;

  bool operator==(const RawJson& other) const { return value() == other.value(); }

 private:
  simdjson::dom::element element() const;

  // The held value, or null for a value of a document.
  const nlohmann::ordered_json* owned() const;

  // Keeps the held value or the document alive.
  std::shared_ptr<const void> keep_;
  // The simdjson element, kept as its bytes so that this header stays free of simdjson; all zero
  // for a held value (an element of a document points to it).
  alignas(8) std::byte element_[16] = {};
};

}  // namespace app
