#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/connection_state.h"

namespace host {

// Splits what the management interface sends into lines: a line ends at a line feed, which is
// dropped, and one carriage return before it is dropped too; an unfinished line waits for the
// next bytes. A line that grows beyond kMaxLineBytes is discarded up to its line feed, so the
// pending text never holds more than that.
class ManagementLineReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 4096;

  void Append(std::string_view bytes, const std::function<void(std::string_view)>& on_line);
  // What waits for its line feed.
  const std::string& pending() const { return pending_; }

 private:
  std::string pending_;
  bool discarding_ = false;
};

// A signed 64-bit decimal number as the management client reads it: leading blanks skipped,
// an optional sign, the digits up to the first other character (none gives 0); a number
// beyond the range stops at its limit.
std::int64_t ParseManagementNumber(std::string_view text);

// What one management line means to the engine.
struct ManagementLine {
  enum class Kind { kOther, kByteCount, kState };
  Kind kind = Kind::kOther;
  std::int64_t received = 0;  // kByteCount
  std::int64_t sent = 0;      // kByteCount
  std::string_view state;     // kState: the name after the first comma
};
ManagementLine ClassifyManagementLine(std::string_view line);

}  // namespace host
