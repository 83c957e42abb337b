#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#ifdef __linux__
#include <filesystem>
#include <fstream>
#endif

namespace test_support {

// How many threads of this process Qt's network access runs (one per connection pool with
// requests made), from the thread names the kernel keeps; none where that cannot be read.
inline std::optional<int> networkAccessThreads() {
#ifdef __linux__
  int count = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("QNetworkAccessM", 0) == 0) ++count;
  }
  if (error) return std::nullopt;
  return count;
#else
  return std::nullopt;
#endif
}

// Whether the count is down to `count` within `bound`. A stopped thread's last steps (after
// QThread::wait has returned) take a moment before the kernel drops it. True where the count
// cannot be read.
inline bool networkAccessThreadsDropTo(int count,
                                       std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const auto now = networkAccessThreads();
    if (!now || *now <= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace test_support
