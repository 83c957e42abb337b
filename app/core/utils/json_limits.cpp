#include "app/core/utils/json_limits.h"

#include <cstring>
#include <vector>

namespace app {
namespace json_limits {

bool holdsNul(std::string_view text) {
  return !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
}

std::optional<std::string> exceeded(std::string_view text, const Bounds& bounds) {
  if (text.size() > bounds.maxBytes) return "the document is larger than the limit";
  // A NUL byte is no part of any JSON text; a reader that stopped there would take what
  // precedes it for the whole document.
  if (holdsNul(text)) return "the document holds a NUL byte";
  // For each open container: whether it is an object, and the commas between its members.
  struct Open {
    bool object;
    std::size_t commas;
  };
  std::vector<Open> open;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        if (open.size() >= static_cast<std::size_t>(bounds.maxDepth))
          return "the document is nested deeper than the limit";
        open.push_back({c == '{', 0});
        break;
      case '}':
      case ']':
        if (!open.empty()) open.pop_back();
        break;
      case ',':
        if (!open.empty() && open.back().object && ++open.back().commas >= bounds.maxObjectMembers)
          return "an object has more members than the limit";
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace json_limits

namespace json {

namespace {

using Ordered = nlohmann::ordered_json;

// nlohmann's own document builder, except that an integer too wide for 64 bits (which nlohmann
// reads as a rounded real number) keeps its digits as a text.
class WideIntegersAsText : public nlohmann::detail::json_sax_dom_parser<Ordered> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;

  bool number_float(Ordered::number_float_t value, const Ordered::string_t& text) {
    if (!isWideInteger(text)) return json_sax_dom_parser::number_float(value, text);
    Ordered::string_t digits = text;
    return string(digits);
  }
};

}  // namespace

bool isWideInteger(std::string_view token) {
  const bool negative = token.starts_with('-');
  const std::string_view digits = token.substr(negative ? 1 : 0);
  if (digits.size() < 19 || digits.front() == '0') return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  if (digits.size() > 20) return true;
  if (negative) return digits.size() == 20 || digits > "9223372036854775808";
  return digits.size() == 20 && digits > "18446744073709551615";
}

std::optional<nlohmann::ordered_json> parseBounded(std::string_view text) {
  if (json_limits::exceeded(text)) return std::nullopt;
  Ordered value;
  WideIntegersAsText builder(value, /*allow_exceptions_=*/false);
  try {
    if (!Ordered::sax_parse(text.begin(), text.end(), &builder) || builder.is_errored())
      return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return value;
}

}  // namespace json
}  // namespace app
