#include "app/core/utils/fast_json.h"

#include <array>
#include <charconv>
#include <unordered_set>
#include <vector>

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

// Whether an object of the parsed document has more members than the limit. Each object's start
// on simdjson's tape holds its member count (saturated at 2^24 - 1) and the index after its end.
// A member takes at least two words (its key and a value), so only a container spanning more
// than twice the limit can be, or hold, such an object: every smaller one is stepped over whole.
bool objectTooLarge(const simdjson::dom::document& document) {
  const std::uint64_t* tape = document.tape.get();
  constexpr std::uint64_t kValueMask = 0x00FFFFFFFFFFFFFFull;
  constexpr std::size_t kSmallSpan = 2 * json_limits::kMaxObjectMembers + 2;
  // The ends of the large containers being walked, innermost last.
  std::vector<std::size_t> ends;
  std::size_t end = static_cast<std::size_t>(tape[0] & kValueMask);  // the closing root word
  for (std::size_t i = 1;;) {
    if (i >= end) {
      if (ends.empty()) return false;
      i = end + 1;  // past the container's closing word
      end = ends.back();
      ends.pop_back();
      continue;
    }
    const std::uint64_t word = tape[i];
    const auto type = static_cast<char>(word >> 56);
    if (type == '{' || type == '[') {
      const std::size_t after = static_cast<std::uint32_t>(word);
      if (after <= i || after > end) return true;  // not a tape simdjson writes
      if (after - i <= kSmallSpan) {
        i = after;
        continue;
      }
      if (type == '{' && ((word >> 32) & 0xFFFFFF) > json_limits::kMaxObjectMembers) return true;
      ends.push_back(end);
      end = after - 1;
      ++i;
    } else if (type == 'l' || type == 'u' || type == 'd') {
      i += 2;  // the number itself takes the next word
    } else {
      ++i;
    }
  }
}

// As nlohmann's dump escapes text (without ensure_ascii): quote, backslash and the controls,
// the ones without a short form as \u00xx in lower case; other bytes as they are.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out.push_back('"');
}

bool hasDuplicateKeys(simdjson::dom::object object) {
  constexpr std::size_t kSmall = 16;
  const std::size_t size = object.size();
  if (size < 2) return false;
  if (size <= kSmall) {
    std::array<std::string_view, kSmall> keys;
    std::size_t count = 0;
    for (const auto field : object) {
      for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == field.key) return true;
      }
      keys[count++] = field.key;
    }
    return false;
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(size);
  for (const auto field : object) {
    if (!seen.insert(field.key).second) return true;
  }
  return false;
}

template <class Number>
void appendNumber(std::string& out, Number n) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), end);
}

}  // namespace

void appendCompact(std::string& out, simdjson::dom::element value) {
  using Type = simdjson::dom::element_type;
  switch (value.type()) {
    case Type::ARRAY: {
      out.push_back('[');
      bool first = true;
      const simdjson::dom::array array = value.get_array().value_unsafe();
      for (const simdjson::dom::element item : array) {
        if (!first) out.push_back(',');
        first = false;
        appendCompact(out, item);
      }
      out.push_back(']');
      return;
    }
    case Type::OBJECT: {
      const simdjson::dom::object object = value.get_object().value_unsafe();
      if (object.size() > json_limits::kMaxObjectMembers)
        throw JsonFormatError("an object has more members than the limit");
      // A key given twice keeps its first place with its last value; rare enough to convert.
      if (hasDuplicateKeys(object)) {
        out += toOrdered(value).dump();
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto field : object) {
        if (!first) out.push_back(',');
        first = false;
        appendEscaped(out, field.key);
        out.push_back(':');
        appendCompact(out, field.value);
      }
      out.push_back('}');
      return;
    }
    case Type::INT64:
      appendNumber(out, value.get_int64().value_unsafe());
      return;
    case Type::UINT64:
      appendNumber(out, value.get_uint64().value_unsafe());
      return;
    case Type::DOUBLE:
      // nlohmann's own form of a real number ("1.0", its exponent style).
      out += Ordered(value.get_double().value_unsafe()).dump();
      return;
    case Type::STRING:
      appendEscaped(out, value.get_string().value_unsafe());
      return;
    case Type::BOOL:
      out += value.get_bool().value_unsafe() ? "true" : "false";
      return;
    case Type::NULL_VALUE:
      break;
  }
  out += "null";
}

namespace {

// The compact text's length when nothing needs escaping and no key repeats; reserved up front
// so that writing a server's configuration does not grow the text again and again.
std::size_t compactSizeHint(simdjson::dom::element value) {
  using Type = simdjson::dom::element_type;
  switch (value.type()) {
    case Type::ARRAY: {
      const simdjson::dom::array array = value.get_array().value_unsafe();
      std::size_t size = 2;
      for (const simdjson::dom::element item : array) size += compactSizeHint(item) + 1;
      return size;
    }
    case Type::OBJECT: {
      const simdjson::dom::object object = value.get_object().value_unsafe();
      std::size_t size = 2;
      for (const auto field : object) size += field.key.size() + 4 + compactSizeHint(field.value);
      return size;
    }
    case Type::STRING:
      return value.get_string().value_unsafe().size() + 2;
    default:
      return 24;
  }
}

}  // namespace

std::string dumpCompact(simdjson::dom::element value) {
  std::string out;
  out.reserve(compactSizeHint(value));
  appendCompact(out, value);
  return out;
}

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
  document_.reset();
  if (text.size() > json_limits::kMaxTextBytes || json_limits::holdsNul(text)) return false;
  // A byte-order mark before the value is skipped, as nlohmann does.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto document = std::make_shared<simdjson::dom::document>();
  simdjson::dom::element element;
  const auto parseInto = [&](std::string_view json, bool inPlace) {
    if (parser_.allocate(json.size(), static_cast<std::size_t>(json_limits::kMaxDepth)) !=
        simdjson::SUCCESS)
      return simdjson::MEMALLOC;
    // An unpadded text is copied once into the parser's padded buffer.
    return parser_.parse_into_document(*document, json.data(), json.size(), !inPlace).get(element);
  };
  auto error = parseInto(text, padded);
  // simdjson holds no integer beyond 64 bits nor a real beyond the largest double; such a
  // number is kept as its text instead. Any other refusal is final.
  if (error == simdjson::NUMBER_ERROR) {
    if (const auto quoted = quoteNumbersTooLargeToHold(text)) error = parseInto(*quoted, false);
  }
  if (error || objectTooLarge(*document)) return false;
  document_ = std::move(document);
  root_ = element;
  return true;
}

std::optional<simdjson::dom::element> FastDocument::root() const { return root_; }

Ordered FastDocument::ordered() const {
  if (root_) return toOrdered(*root_);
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
