#pragma once

#include <simdjson.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace app::json {

// A parsed document, shared by the values the models keep from it (see RawJson).
using SharedDocument = std::shared_ptr<const simdjson::dom::document>;

// Reading of large outside documents with simdjson, whose parsed objects keep member order.
// Accepts and rejects exactly what parseBounded does, under the same bounds of json_limits, and
// gives the same values: an integer beyond 64 bits is kept as the text of its digits. A text is
// read by simdjson alone; nothing it refuses is read a second time the slow way.
class FastDocument {
 public:
  FastDocument();
  FastDocument(FastDocument&&) noexcept;
  FastDocument& operator=(FastDocument&&) noexcept;
  ~FastDocument();

  // Parses `text`. When the text is followed by at least simdjson::SIMDJSON_PADDING readable
  // bytes (`padded`), it is read in place; otherwise it is copied once. False when the text is
  // not one JSON document or exceeds a bound.
  bool parse(std::string_view text, bool padded = false);

  // The root after a successful parse; valid until the next parse or the end of the document.
  std::optional<simdjson::dom::element> root() const;
  // The document as an insertion-ordered value (converted on each call).
  nlohmann::ordered_json ordered() const;
  // The parsed document the root belongs to; each parse makes a new one, so values taken from
  // an earlier parse stay valid.
  const SharedDocument& shared() const { return document_; }

 private:
  simdjson::dom::parser parser_;
  SharedDocument document_;
  std::optional<simdjson::dom::element> root_;
};

// The value as the insertion-ordered form nlohmann's parse of the same text gives (for
// duplicate keys, the last value in the first key's place). Throws JsonFormatError when an
// object has more members than json_limits allows.
nlohmann::ordered_json toOrdered(simdjson::dom::element value);

// The compact text nlohmann's dump() gives for toOrdered(value), written without converting.
// Throws JsonFormatError as toOrdered does.
std::string dumpCompact(simdjson::dom::element value);
void appendCompact(std::string& out, simdjson::dom::element value);

// The same as parseBounded, faster on large texts. `padded` as for FastDocument::parse.
std::optional<nlohmann::ordered_json> parseFast(std::string_view text, bool padded = false);

}  // namespace app::json
