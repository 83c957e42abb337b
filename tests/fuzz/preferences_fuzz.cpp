// The preferences file's reading: any content of preferences.json, read as the store's open()
// reads it (preferences_file::read, with no file and no writer thread), against a reference
// made from nlohmann's parser alone under the same bounds. Any difference stops the run, and so
// does a read object whose written form (the members the store writes, one by one) is not the
// whole dump, or does not read back to itself.
//
// The file round itself (reading with retries, moving an unusable file aside, the writer
// thread) is the store's unit tests' concern: one per input would cost a hundred reads.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/core/utils/json_limits.h"
#include "app/data/storage/preferences_file.h"

namespace {

using app::preferences_file::Content;
using app::preferences_file::Kind;
using Json = nlohmann::ordered_json;

void same(bool same) {
  if (!same) std::abort();
}

std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The reading rules told plainly: white space is an empty store; beyond the size bound the
// file is kept; a JSON object within the bounds of json_limits (the size bound the file's own)
// is the store's content; anything else is unusable.
Content reference(std::string_view text) {
  Content out;
  if (text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) return out;
  out.kind = Kind::kUnusable;
  if (text.size() > app::preferences_file::kMaxFileBytes) {
    out.kind = Kind::kTooLarge;
    return out;
  }
  app::json_limits::Bounds bounds;
  bounds.maxBytes = app::preferences_file::kMaxFileBytes;
  if (app::json_limits::exceeded(text, bounds)) return out;
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return out;
  out.kind = Kind::kObject;
  out.document = std::move(parsed);
  return out;
}

// The document with the texts its written members hold put back in their places; each member
// written as the store would write it.
Content restored(Content content) {
  for (auto& [name, value] : content.document.items()) {
    const auto written = content.written.find(name);
    same(written != content.written.end());
    if (written->second.holdsText) {
      same(value.is_null());
      value = std::string(app::preferences_file::textWithin(*written->second.text));
    }
    same(*written->second.text == *app::preferences_file::memberText(name, value).text);
  }
  same(content.written.size() == content.document.size());
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The store reads its file into a buffer with room for the parser's padding; so does this.
  static std::string buffer;
  buffer.reserve(size + simdjson::SIMDJSON_PADDING);
  buffer.assign(reinterpret_cast<const char*>(data), size);
  const std::string_view text(buffer);

  const Content read = restored(app::preferences_file::read(text, /*padded=*/true));
  const Content expected = reference(text);
  same(read.kind == expected.kind);
  if (read.kind != Kind::kObject) return 0;
  const std::string whole = dumped(read.document);
  same(whole == dumped(expected.document));

  // What the store writes: each member's text, in order, between braces.
  std::string written = "{";
  for (const auto& [name, value] : read.document.items()) {
    if (written.size() > 1) written += ',';
    written += *app::preferences_file::memberText(name, value).text;
  }
  written += '}';
  same(written == whole);
  const Content again = restored(app::preferences_file::read(written, /*padded=*/false));
  same(again.kind == Kind::kObject && dumped(again.document) == whole);
  return 0;
}
