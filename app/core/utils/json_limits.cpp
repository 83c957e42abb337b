#include "app/core/utils/json_limits.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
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

namespace {

// Whether the JSON number `token` is beyond the largest double, either way.
bool isBeyondDouble(std::string_view token) {
  const std::string_view magnitude = token.substr(token.starts_with('-') ? 1 : 0);
  double value = 0;
  const auto [end, error] =
      std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
  if (end != magnitude.data() + magnitude.size() || error != std::errc::result_out_of_range)
    return false;
  // Out of range either way: too large, or too small to tell from zero. The decimal exponent of
  // its first significant digit says which.
  long long exponent = 0;
  const std::size_t mark = magnitude.find_first_of("eE");
  if (mark != std::string_view::npos) {
    std::string_view power = magnitude.substr(mark + 1);
    const bool negative = power.starts_with('-');
    if (power.starts_with('-') || power.starts_with('+')) power.remove_prefix(1);
    // A power of more digits than this is beyond any double by far, either way.
    if (power.size() > 15) return !negative;
    std::from_chars(power.data(), power.data() + power.size(), exponent);
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = magnitude.substr(0, mark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;  // zero
  const long long place = first < point ? static_cast<long long>(point - first) - 1
                                        : -static_cast<long long>(first - point);
  return exponent + place > 0;
}

}  // namespace

bool isTooLargeToHold(std::string_view token) {
  return isWideInteger(token) || isBeyondDouble(token);
}

std::optional<std::string> quoteNumbersTooLargeToHold(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  // For each open container, whether it is an object; a bound on them as on the parse.
  std::vector<bool> objects;
  bool keyNext = false;
  const auto numberChar = [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '"') {
          break;
        }
      }
      ++i;
      continue;
    }
    if (numberChar(c)) {
      std::size_t end = i;
      while (end < text.size() && numberChar(text[end])) ++end;
      const std::string_view token = text.substr(i, end - i);
      if (!keyNext && isTooLargeToHold(token)) {
        out.append(text.data() + copied, i - copied);
        out.push_back('"');
        out.append(token);
        out.push_back('"');
        copied = end;
      }
      i = end;
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        if (objects.size() >= static_cast<std::size_t>(json_limits::kMaxDepth)) return std::nullopt;
        objects.push_back(c == '{');
        keyNext = c == '{';
        break;
      case '}':
      case ']':
        if (!objects.empty()) objects.pop_back();
        keyNext = false;
        break;
      case ',':
        keyNext = !objects.empty() && objects.back();
        break;
      case ':':
        keyNext = false;
        break;
      default:
        break;
    }
    ++i;
  }
  if (copied == 0) return std::nullopt;
  out.append(text.data() + copied, text.size() - copied);
  return out;
}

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
  const auto read = [](std::string_view json) -> std::optional<Ordered> {
    Ordered value;
    WideIntegersAsText builder(value, /*allow_exceptions_=*/false);
    try {
      if (!Ordered::sax_parse(json.begin(), json.end(), &builder) || builder.is_errored())
        return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return value;
  };
  if (std::optional<Ordered> value = read(text)) return value;
  // nlohmann refuses a number beyond the largest double: it is kept as its text instead, as any
  // number too large to hold is.
  if (const auto quoted = quoteNumbersTooLargeToHold(text)) return read(*quoted);
  return std::nullopt;
}

}  // namespace json
}  // namespace app
