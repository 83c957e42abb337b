#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/native_log.h"

namespace host_test {

// A native log whose output is kept for the test, stamped with a fixed time, and read back as
// the console would show it: one entry per line break, the stamp taken off.
class CapturingLog {
 public:
  static constexpr std::string_view kStamp = "2024/03/05 09:07:02.045 ";

  CapturingLog() : log(Output()) {}

  // Every complete line written so far.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Waits until `line` has been written at least `count` times.
  bool WaitForCount(const std::string& line, int count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return CountLocked(line) >= count; });
  }

  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitForCount(line, 1, timeout);
  }

  int CountLines(const std::string& line) {
    std::lock_guard lock(mutex_);
    return CountLocked(line);
  }

 private:
  host::NativeLogOutput Output() {
    host::NativeLogOutput output;
    output.write = [this](std::string_view text) { Write(text); };
    output.flush = [] {};
    output.local_time = [] { return host::platform::LocalTime{2024, 3, 5, 9, 7, 2, 45}; };
    return output;
  }

  void Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    partial_ += text;
    size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
      std::string line = partial_.substr(0, end);
      partial_.erase(0, end + 1);
      if (line.compare(0, kStamp.size(), kStamp) == 0) line.erase(0, kStamp.size());
      ++counts_[line];
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }

  int CountLocked(const std::string& line) {
    auto it = counts_.find(line);
    return it == counts_.end() ? 0 : it->second;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string partial_;
  std::vector<std::string> lines_;
  std::map<std::string, int> counts_;

 public:
  host::NativeLog log;  // last: its writer stops before the buffer goes
};

}  // namespace host_test
