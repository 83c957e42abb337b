#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host/native_log.h"

namespace host_test {

// A native log whose output is kept for the test, stamped with a fixed time.
class CapturingLog {
 public:
  CapturingLog()
      : log(host::NativeLogOutput{
            [this](std::string_view text) {
              std::lock_guard lock(mutex_);
              written_.emplace_back(text);
              changed_.notify_all();
            },
            [] {}, [] { return host::platform::LocalTime{2024, 3, 5, 9, 7, 2, 45}; }, nullptr}) {}

  // Every line written so far, without stamp and line break.
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    for (const auto& w : written_) {
      const std::string prefix = "2024/03/05 09:07:02.045 ";
      if (w.rfind(prefix, 0) == 0)
        lines.push_back(w.substr(prefix.size(), w.size() - prefix.size() - 1));
    }
    return lines;
  }

  // Waits until a line equal to `line` has been written.
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    const std::string full = "2024/03/05 09:07:02.045 " + line + "\n";
    return changed_.wait_for(lock, timeout, [&] {
      return std::find(written_.begin(), written_.end(), full) != written_.end();
    });
  }

  // Waits until `line` has been written at least `count` times.
  bool WaitForCount(const std::string& line, int count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    const std::string full = "2024/03/05 09:07:02.045 " + line + "\n";
    return changed_.wait_for(
        lock, timeout, [&] { return std::count(written_.begin(), written_.end(), full) >= count; });
  }

  int CountLines(const std::string& line) {
    auto lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> written_;

 public:
  host::NativeLog log;  // last: its writer stops before the buffer goes
};

}  // namespace host_test
