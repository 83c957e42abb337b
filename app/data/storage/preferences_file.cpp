#include "app/data/storage/preferences_file.h"

#include <algorithm>
#include <optional>

#include "app/core/utils/fast_json.h"

namespace app::preferences_file {
namespace {

bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Whether the text is written as it stands between the quotes (nothing to escape or replace).
// Checked a block at a time without an early exit, so that the compiler checks many bytes at
// once: the dashboard's text is tens of megabytes.
bool writtenAsIs(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    unsigned char special = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
      const unsigned char c = bytes[i + j];
      special |= static_cast<unsigned char>((c == '"') | (c == '\\') | (c < 0x20));
    }
    if (special) return false;
  }
  for (; i < size; ++i) {
    if (needsEscape(bytes[i])) return false;
  }
  return simdjson::validate_utf8(text.data(), text.size());
}

// The white space QByteArray::trimmed() removes.
bool blank(std::string_view bytes) {
  for (const char c : bytes) {
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
  }
  return true;
}

// The document of the file's text, read as parseBounded reads it but under the file's own size
// bound, which is larger than that of outside texts.
std::optional<nlohmann::ordered_json> parse(std::string_view text, bool padded) {
  if (text.size() > kMaxFileBytes || json_limits::holdsNul(text)) return std::nullopt;
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), static_cast<std::size_t>(json_limits::kMaxDepth)) !=
      simdjson::SUCCESS)
    return std::nullopt;
  simdjson::dom::element root;
  const auto error = parser.parse(text.data(), text.size(), !padded).get(root);
  if (!error) {
    try {
      return json::toOrdered(root);  // refuses an object with more members than the bound
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (error == simdjson::DEPTH_ERROR) return std::nullopt;
  // What simdjson refuses but nlohmann reads (integers beyond 64 bits, a byte-order mark), under
  // the other bounds of outside texts.
  json_limits::Bounds bounds;
  bounds.maxBytes = kMaxFileBytes;
  if (json_limits::exceeded(text, bounds)) return std::nullopt;
  auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                             /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

Content read(std::string_view bytes, bool padded) {
  Content out;
  if (blank(bytes)) {
    out.kind = Kind::kEmpty;
  } else if (bytes.size() > kMaxFileBytes) {
    out.kind = Kind::kTooLarge;
  } else if (auto parsed = parse(bytes, padded); parsed && parsed->is_object()) {
    out.kind = Kind::kObject;
    out.document = std::move(*parsed);
  } else {
    out.kind = Kind::kUnusable;
  }
  return out;
}

WrittenMember memberText(const std::string& name, const nlohmann::ordered_json& value) {
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  std::string text;
  bool holdsText = false;
  if (value.is_string() && writtenAsIs(name) && writtenAsIs(value.get_ref<const std::string&>())) {
    const std::string& v = value.get_ref<const std::string&>();
    text.reserve(name.size() + v.size() + 5);
    text.append(1, '"').append(name).append("\":\"").append(v).append(1, '"');
    holdsText = true;
  } else {
    text = nlohmann::ordered_json(name).dump(-1, ' ', false, kReplace);
    text += ':';
    text += value.dump(-1, ' ', false, kReplace);
  }
  return {std::make_shared<const std::string>(std::move(text)), holdsText};
}

std::string_view textWithin(const std::string& member) {
  // The name holds no quote: the first `":"` ends it.
  const std::size_t at = member.find("\":\"") + 3;
  return std::string_view(member).substr(at, member.size() - at - 1);
}

WrittenMembers takeWrittenMembers(nlohmann::ordered_json& document) {
  WrittenMembers out;
  if (!document.is_object()) return out;
  auto& members = document.get_ref<nlohmann::ordered_json::object_t&>();
  out.reserve(members.size());
  for (auto& [name, value] : members) {
    WrittenMember written = memberText(name, value);
    if (written.holdsText) value = nullptr;
    out.insert_or_assign(name, std::move(written));
  }
  return out;
}

void setMember(nlohmann::ordered_json& document, std::string name, nlohmann::ordered_json value) {
  auto& members = document.get_ref<nlohmann::ordered_json::object_t&>();
  if (const auto it = members.find(name); it != members.end()) {
    it->second = std::move(value);
    return;
  }
  if (members.size() == members.capacity()) {
    nlohmann::ordered_json::object_t grown;
    grown.reserve(std::max<std::size_t>(16, 2 * members.size()));
    for (auto& [key, held] : members) grown.emplace_back(key, std::move(held));
    members.swap(grown);
  }
  members.emplace_back(std::move(name), std::move(value));
}

}  // namespace app::preferences_file
