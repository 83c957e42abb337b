#include "app/data/storage/preferences_file.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_errors.h"

namespace app::preferences_file {
namespace {

bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Whether the text is written as it stands between the quotes (nothing to escape or replace).
// Checked a block at a time without an early exit, so that the compiler checks many bytes at
// once: the dashboard's text is tens of megabytes.
bool writtenAsIs(std::string_view text) {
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

// The member `"name":"text"` of a name and a text that need no escape.
WrittenMember memberHoldingText(std::string_view name, std::string_view text) {
  std::string whole;
  whole.reserve(name.size() + text.size() + 5);
  whole.append(1, '"').append(name).append("\":\"").append(text).append(1, '"');
  return {std::make_shared<const std::string>(std::move(whole)), true};
}

// The members of the file's object as the store keeps them: a text that its written member holds
// is copied once, from the parsed text into that member (null in the document), never through a
// JSON value first: the dashboard's texts are tens of megabytes. Members named twice keep the
// first place and the last value, as nlohmann reads them. Throws JsonFormatError as
// json::toOrdered does.
void takeObject(simdjson::dom::object object, nlohmann::ordered_json& document,
                WrittenMembers& written) {
  if (object.size() > json_limits::kMaxObjectMembers)
    throw JsonFormatError("an object has more members than the limit");
  auto& members = document.get_ref<nlohmann::ordered_json::object_t&>();
  members.reserve(object.size());
  std::unordered_map<std::string_view, std::size_t> places;
  for (const auto field : object) {
    std::string name(field.key);
    nlohmann::ordered_json value;  // null where the member holds the text
    WrittenMember member;
    std::string_view text;
    if (field.value.is_string() && writtenAsIs(name) &&
        writtenAsIs(text = field.value.get_string().value_unsafe())) {
      member = memberHoldingText(name, text);
    } else {
      value = json::toOrdered(field.value);
      member = memberText(name, value);
    }
    written.insert_or_assign(name, std::move(member));
    if (const auto at = places.find(field.key); at != places.end()) {
      (members.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(value);
    } else {
      places.emplace(field.key, members.size());
      members.emplace_back(std::move(name), std::move(value));
    }
  }
}

// The content of the file's text, read as parseBounded reads it but under the file's own size
// bound, which is larger than that of outside texts.
Content parse(std::string_view text, bool padded) {
  Content out;
  out.kind = Kind::kUnusable;
  if (text.size() > kMaxFileBytes || json_limits::holdsNul(text)) return out;
  simdjson::dom::parser parser;
  if (parser.allocate(text.size(), static_cast<std::size_t>(json_limits::kMaxDepth)) !=
      simdjson::SUCCESS)
    return out;
  simdjson::dom::element root;
  const auto error = parser.parse(text.data(), text.size(), !padded).get(root);
  if (!error) {
    if (!root.is_object()) return out;
    try {
      takeObject(root.get_object().value_unsafe(), out.document, out.written);
    } catch (const std::exception&) {
      return Content{Kind::kUnusable, nlohmann::ordered_json::object(), {}};
    }
    out.kind = Kind::kObject;
    return out;
  }
  if (error == simdjson::DEPTH_ERROR) return out;
  // What simdjson refuses but nlohmann reads (integers beyond 64 bits, a byte-order mark), under
  // the other bounds of outside texts.
  json_limits::Bounds bounds;
  bounds.maxBytes = kMaxFileBytes;
  if (json_limits::exceeded(text, bounds)) return out;
  auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                             /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return out;
  out.kind = Kind::kObject;
  out.document = std::move(value);
  out.written = takeWrittenMembers(out.document);
  return out;
}

}  // namespace

Content read(std::string_view bytes, bool padded) {
  Content out;
  if (blank(bytes)) {
    out.kind = Kind::kEmpty;
  } else if (bytes.size() > kMaxFileBytes) {
    out.kind = Kind::kTooLarge;
  } else {
    out = parse(bytes, padded);
  }
  return out;
}

WrittenMember memberText(const std::string& name, const nlohmann::ordered_json& value) {
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  if (value.is_string() && writtenAsIs(name) && writtenAsIs(value.get_ref<const std::string&>()))
    return memberHoldingText(name, value.get_ref<const std::string&>());
  std::string text = nlohmann::ordered_json(name).dump(-1, ' ', false, kReplace);
  text += ':';
  text += value.dump(-1, ' ', false, kReplace);
  return {std::make_shared<const std::string>(std::move(text)), false};
}

std::string_view textWithin(const std::string& member) {
  // The name holds no quote, so the first quote after the opening one closes it (for a name that
  // begins with a colon, the first `":"` is the opening quote's).
  const std::size_t at = member.find('"', 1) + 3;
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
