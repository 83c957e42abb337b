#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Bounds on every JSON text the application reads from outside (server answers, downloads) or
// from its own files. Far above any real document; they keep a hostile one from exhausting the
// stack (copying and dumping recurse), the memory or the time (an insertion-ordered object
// checks each new key against all earlier ones).
namespace json_limits {

inline constexpr int kMaxDepth = 512;
inline constexpr std::size_t kMaxObjectMembers = 10000;
inline constexpr std::size_t kMaxTextBytes = 64u * 1024 * 1024;

// The bounds of one kind of text; the defaults are the general ones above.
struct Bounds {
  std::size_t maxBytes = kMaxTextBytes;
  int maxDepth = kMaxDepth;
  std::size_t maxObjectMembers = kMaxObjectMembers;
};

// Whether the text holds a NUL byte, which no JSON text does.
bool holdsNul(std::string_view text);

// Why the text exceeds a bound (a NUL byte counts as one), or none. One linear pass; it does not
// check that the text is JSON at all.
std::optional<std::string> exceeded(std::string_view text, const Bounds& bounds = {});

}  // namespace json_limits

namespace json {

// Whether `token` is a JSON integer that 64 bits cannot hold (below the least signed or above
// the greatest unsigned one). Such a number is read as the text of its digits.
bool isWideInteger(std::string_view token);
// Whether the JSON number `token` is too large to hold: a wide integer, or a real number beyond
// the largest double either way. Every read keeps such a number as its text (a string value),
// so that a model wanting a number there finds a value of the wrong kind, and nothing else of
// the document is lost. A real too small to tell from zero is zero.
bool isTooLargeToHold(std::string_view token);
// The text with each number too large to hold, where a value stands, put in quotes; none when
// the text has no such number. Whether the rest is JSON is left to the parse of the result.
std::optional<std::string> quoteNumbersTooLargeToHold(std::string_view text);

// The document of the text, keeping member order; none when the text is not one JSON document
// or exceeds a bound of json_limits. A number too large to hold is kept as its text (a string
// value). Never throws.
std::optional<nlohmann::ordered_json> parseBounded(std::string_view text);

}  // namespace json
}  // namespace app
