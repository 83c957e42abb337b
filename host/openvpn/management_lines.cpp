/*
 * Cuts the byte stream of the management interface into lines and reads traffic counters or a
 * state name from a line. Append keeps an unfinished line in pending_ between calls and passes
 * each finished one to the callback; ClassifyManagementLine works on one such line and leaves its
 * counters to ParseManagementNumber. The state it returns is a view into that line, so it must be
 * used or copied before the callback returns.
 */
#include "host/openvpn/management_lines.h"

#include <limits>

namespace host {

void ManagementLineReader::Append(std::string_view bytes,
                                  const std::function<void(std::string_view)>& on_line) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (!discarding_) {
      // Checked before the append, so pending_ stays within 4096 bytes: with 4000 waiting, a part
      // of 96 still fits and one of 97 starts discarding. A carriage return counts too.
      if (pending_.size() + part.size() > kMaxLineBytes) {
        pending_.clear();
        discarding_ = true;
      } else {
        pending_.append(part);
      }
    }
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (discarding_) {
      discarding_ = false;
      continue;
    }
    std::string line;
    // The swap empties pending_ before the callback runs, so the next line starts afresh.
    line.swap(pending_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    on_line(line);
  }
}

std::int64_t ParseManagementNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t limit = negative ? kMax + 1 : kMax;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, so value cannot wrap: at 922337203685477580 a digit 7 still fits
    // the positive limit, an 8 does not.
    if (value > (limit - digit) / 10) {
      value = limit;
      break;
    }
    value = value * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(value);
  // The minimum has no positive counterpart in 64 bits, so negating it would overflow.
  return value == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                           : -static_cast<std::int64_t>(value);
}

ManagementLine ClassifyManagementLine(std::string_view line) {
  constexpr std::string_view kByteCount = ">BYTECOUNT:";
  constexpr std::string_view kState = ">STATE:";
  ManagementLine result;
  if (line.size() >= kByteCount.size() && line.substr(0, kByteCount.size()) == kByteCount) {
    const std::string_view rest = line.substr(kByteCount.size());
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return result;
    result.kind = ManagementLine::Kind::kByteCount;
    result.received = ParseManagementNumber(rest.substr(0, comma));
    result.sent = ParseManagementNumber(rest.substr(comma + 1));
    return result;
  }
  if (line.size() >= kState.size() && line.substr(0, kState.size()) == kState) {
    const std::string_view rest = line.substr(kState.size());
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return result;
    const std::string_view after = rest.substr(comma + 1);
    result.kind = ManagementLine::Kind::kState;
    result.state = after.substr(0, after.find(','));
    return result;
  }
  return result;
}

}  // namespace host
