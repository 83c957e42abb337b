#include "app/core/utils/fast_json.h"

#include <unordered_set>

#include "app/core/utils/json_errors.h"
#include "app/core/utils/json_limits.h"

namespace app::json {

namespace {

using Ordered = nlohmann::ordered_json;

void fillObject(Ordered::object_t& members, simdjson::dom::object object) {
  const std::size_t size = object.size();
  if (size > json_limits::kMaxObjectMembers)
    throw JsonFormatError("an object has more members than the limit");
  members.reserve(size);
  // Small objects are searched directly; large ones through a set of the keys seen.
  constexpr std::size_t kSmall = 16;
  std::unordered_set<std::string_view> seen;
  if (size > kSmall) seen.reserve(size);
  for (const auto field : object) {
    const std::string_view key = field.key;
    bool duplicate = false;
    if (size <= kSmall) {
      for (auto& member : members) {
        if (member.first == key) {
          member.second = toOrdered(field.value);
          duplicate = true;
          break;
        }
      }
    } else if (!seen.insert(key).second) {
      for (auto& member : members) {
        if (member.first == key) {
          member.second = toOrdered(field.value);
          break;
        }
      }
      duplicate = true;
    }
    if (!duplicate) members.emplace_back(std::string(key), toOrdered(field.value));
  }
}

// Whether an object of the parsed document has more members than the limit: one pass over
// simdjson's tape, where each object's start holds its member count (saturated at 2^24 - 1).
bool objectTooLarge(const simdjson::dom::document& document) {
  const std::uint64_t* tape = document.tape.get();
  constexpr std::uint64_t kValueMask = 0x00FFFFFFFFFFFFFFull;
  const std::size_t end = static_cast<std::size_t>(tape[0] & kValueMask);
  for (std::size_t i = 1; i < end; ++i) {
    const auto type = static_cast<char>(tape[i] >> 56);
    if (type == 'l' || type == 'u' || type == 'd') {
      ++i;  // the number itself takes the next word
    } else if (type == '{' && ((tape[i] >> 32) & 0xFFFFFF) > json_limits::kMaxObjectMembers) {
      return true;
    }
  }
  return false;
}

}  // namespace

Ordered toOrdered(simdjson::dom::element value) {
  using Type = simdjson::dom::element_type;
  switch (value.type()) {
    case Type::ARRAY: {
      Ordered out = Ordered::array();
      auto& items = out.get_ref<Ordered::array_t&>();
      const simdjson::dom::array array = value.get_array().value_unsafe();
      items.reserve(array.size());
      for (const simdjson::dom::element item : array) items.push_back(toOrdered(item));
      return out;
    }
    case Type::OBJECT: {
      Ordered out = Ordered::object();
      fillObject(out.get_ref<Ordered::object_t&>(), value.get_object().value_unsafe());
      return out;
    }
    case Type::INT64: {
      const std::int64_t n = value.get_int64().value_unsafe();
      // nlohmann keeps a number without a sign as unsigned.
      if (n >= 0) return Ordered(static_cast<std::uint64_t>(n));
      return Ordered(n);
    }
    case Type::UINT64:
      return Ordered(value.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return Ordered(value.get_double().value_unsafe());
    case Type::STRING:
      return Ordered(std::string(value.get_string().value_unsafe()));
    case Type::BOOL:
      return Ordered(value.get_bool().value_unsafe());
    case Type::NULL_VALUE:
      break;
  }
  return Ordered(nullptr);
}

FastDocument::FastDocument() = default;
FastDocument::FastDocument(FastDocument&&) noexcept = default;
FastDocument& FastDocument::operator=(FastDocument&&) noexcept = default;
FastDocument::~FastDocument() = default;

bool FastDocument::parse(std::string_view text, bool padded) {
  root_.reset();
  fallback_.reset();
  if (text.size() > json_limits::kMaxTextBytes) return false;
  if (parser_.allocate(text.size(), static_cast<std::size_t>(json_limits::kMaxDepth)) !=
      simdjson::SUCCESS)
    return false;
  simdjson::dom::element element;
  const auto error = parser_.parse(text.data(), text.size(), !padded).get(element);
  if (!error) {
    if (objectTooLarge(parser_.doc)) return false;
    root_ = element;
    return true;
  }
  // What simdjson refuses but nlohmann reads (integers beyond 64 bits, a byte-order mark) is
  // read the slower way; the rest fails there too.
  if (error == simdjson::DEPTH_ERROR) return false;
  fallback_ = parseBounded(text);
  return fallback_.has_value();
}

std::optional<simdjson::dom::element> FastDocument::root() const { return root_; }

Ordered FastDocument::ordered() const {
  if (root_) return toOrdered(*root_);
  if (fallback_) return *fallback_;
  return Ordered();
}

std::optional<Ordered> parseFast(std::string_view text, bool padded) {
  FastDocument document;
  if (!document.parse(text, padded)) return std::nullopt;
  try {
    return document.ordered();
  } catch (const JsonFormatError&) {
    return std::nullopt;
  }
}

}  // namespace app::json
