// The bound scan that runs before every JSON read, against a reference: the depth and the
// object members a complete parse counts. For every text that is JSON, the scan must refuse
// exactly the texts whose count passes a bound. The first two bytes pick small bounds, so the
// fuzzer reaches both sides of each bound with short inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/utils/json_limits.h"

namespace {

// Counts while nlohmann's parser walks the text (its SAX walk keeps its own stack, so a deep
// text costs no recursion here).
struct Counter : nlohmann::json_sax<nlohmann::json> {
  std::vector<std::size_t> members;  // one entry per open container; objects count keys
  std::size_t deepest = 0;
  std::size_t mostMembers = 0;

  bool open() {
    members.push_back(0);
    deepest = std::max(deepest, members.size());
    return true;
  }
  bool close() {
    members.pop_back();
    return true;
  }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t&) override {
    mostMembers = std::max(mostMembers, ++members.back());
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  app::json_limits::Bounds bounds;
  bounds.maxDepth = 1 + data[0] % 16;
  bounds.maxObjectMembers = 1 + data[1] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const auto refusal = app::json_limits::exceeded(text, bounds);
  // nlohmann's parser takes a NUL byte for the end of the text; the scan refuses the whole text.
  if (text.find('\0') != std::string_view::npos) {
    if (!refusal) std::abort();
    return 0;
  }
  Counter counter;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &counter)) return 0;
  const bool overBound = counter.deepest > static_cast<std::size_t>(bounds.maxDepth) ||
                         counter.mostMembers > bounds.maxObjectMembers;
  if (refusal.has_value() != overBound) std::abort();
  return 0;
}
