#include "host/native_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/native_log_output.h"
#include "host/platform/sim/sim_windows.h"
#include "tests/support/gate.h"

namespace {

using namespace std::chrono_literals;

// An output whose writes can be held, as a stalled console would.
class StallableOutput {
 public:
  host::NativeLogOutput Make() {
    return host::NativeLogOutput{[this](std::string_view text) {
                                   if (stall_next_write_.exchange(false)) stall.Pass();
                                   std::lock_guard lock(mutex_);
                                   batches_.back().emplace_back(text);
                                   changed_.notify_all();
                                 },
                                 [this] {
                                   std::lock_guard lock(mutex_);
                                   batches_.emplace_back();
                                   changed_.notify_all();
                                 },
                                 [] { return host::platform::LocalTime{2024, 3, 5, 9, 7, 2, 45}; },
                                 [this] { ++writer_starts; }};
  }

  void StallNextWrite() { stall_next_write_ = true; }

  // Completed batches (each ended by a flush).
  std::vector<std::vector<std::string>> Batches() {
    std::lock_guard lock(mutex_);
    return {batches_.begin(), batches_.end() - 1};
  }

  bool WaitForBatches(size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return batches_.size() - 1 >= count; });
  }

  bool WaitForWrites(size_t total, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      size_t n = 0;
      for (const auto& b : batches_) n += b.size();
      return n >= total;
    });
  }

  test_support::Gate stall;
  std::atomic<int> writer_starts{0};

 private:
  std::atomic<bool> stall_next_write_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> batches_{1};
};

TEST(NativeLog, StampsEachLineWithTheTimeOfWriting) {
  EXPECT_EQ(host::FormatLogTimestamp({2024, 3, 5, 9, 7, 2, 45}), "2024/03/05 09:07:02.045");
  StallableOutput out;
  {
    host::NativeLog log(out.Make());
    EXPECT_EQ(out.writer_starts, 0) << "the writer starts with the first line";
    host::ChannelLog(log, "emit state 31");
    ASSERT_TRUE(out.WaitForBatches(1));
  }
  EXPECT_EQ(out.writer_starts, 1);
  auto batches = out.Batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0],
            std::vector<std::string>{"2024/03/05 09:07:02.045 [orvanta/chan] emit state 31\n"});
}

TEST(NativeLog, StalledConsoleDropsTheOldestAndReportsHowMany) {
  StallableOutput out;
  host::NativeLog log(out.Make());
  out.StallNextWrite();
  log.Enqueue("first");
  ASSERT_TRUE(out.stall.WaitForArrivals(1));  // the writer is stuck writing "first"
  for (int i = 1; i <= 5000; ++i) log.Enqueue("line " + std::to_string(i));
  out.stall.Open();
  ASSERT_TRUE(out.WaitForBatches(2));

  auto batches = out.Batches();
  ASSERT_EQ(batches.size(), 2u);
  const auto& second = batches[1];
  ASSERT_EQ(second.size(), 1u + 4096u);
  EXPECT_EQ(second[0], "[orvanta/log] 904 lines dropped while the console was stalled\n");
  EXPECT_EQ(second[1], "2024/03/05 09:07:02.045 line 905\n");
  EXPECT_EQ(second.back(), "2024/03/05 09:07:02.045 line 5000\n");
}

TEST(NativeLog, ManyWritersNeverOverfillTearOrReorderLines) {
  constexpr int kThreads = 16;
  constexpr int kLinesEach = 1000;
  StallableOutput out;
  host::NativeLog log(out.Make());
  out.StallNextWrite();
  log.Enqueue("first");
  ASSERT_TRUE(out.stall.WaitForArrivals(1));

  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kLinesEach; ++i)
        log.Enqueue("[orvanta/chan] t" + std::to_string(t) + " n" + std::to_string(i));
    });
  }
  for (auto& w : writers) w.join();
  out.stall.Open();

  const std::regex line_shape(R"(2024/03/05 09:07:02\.045 \[orvanta/chan\] t(\d+) n(\d+)\n)");
  const std::regex drop_shape(
      R"(\[orvanta/log\] (\d+) lines dropped while the console was stalled\n)");
  // Every writer finished before the console came back, so one batch holds what survived.
  ASSERT_TRUE(out.WaitForBatches(2));
  uint64_t written = 0, dropped = 0;
  for (const auto& batch : out.Batches()) {
    for (const auto& text : batch) {
      std::smatch m;
      if (std::regex_match(text, m, drop_shape)) {
        dropped += std::stoull(m[1]);
      } else if (std::regex_match(text, line_shape)) {
        ++written;
      }
    }
  }
  EXPECT_EQ(written + dropped, static_cast<uint64_t>(kThreads * kLinesEach));

  std::map<int, int> last_seen;
  for (const auto& batch : out.Batches()) {
    size_t lines_in_batch = 0;
    for (const auto& text : batch) {
      std::smatch m;
      if (std::regex_match(text, m, drop_shape) || text == "2024/03/05 09:07:02.045 first\n")
        continue;
      ASSERT_TRUE(std::regex_match(text, m, line_shape)) << "torn line: " << text;
      ++lines_in_batch;
      int thread = std::stoi(m[1]), n = std::stoi(m[2]);
      auto it = last_seen.find(thread);
      if (it != last_seen.end()) {
        EXPECT_GT(n, it->second) << "thread " << thread;
      }
      last_seen[thread] = n;
    }
    EXPECT_LE(lines_in_batch, host::NativeLog::kMaxQueuedLines);
  }
}

}  // namespace

namespace {

TEST(NativeLog, RealOutputWritesToStdErrAndMakesTheOrvantaFolder) {
  host::platform::SimWindows windows;
  windows.SetLocalTime({2024, 3, 5, 9, 7, 2, 45});
  const std::u16string folder =
      std::u16string(host::platform::SimWindows::kDefaultLocalAppData) + u"\\Orvanta";
  ASSERT_FALSE(windows.Exists(folder));
  host::NativeLog log(host::MakeNativeLogOutput(windows));
  host::ChannelLog(log, "startup cleanup: begin");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (windows.StdErrFlushCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(windows.StdErrFlushed(),
            "2024/03/05 09:07:02.045 [orvanta/chan] startup cleanup: begin\n");
  EXPECT_TRUE(windows.Exists(folder));
}

}  // namespace
