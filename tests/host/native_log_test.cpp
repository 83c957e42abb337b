/*
 * Tests the log that queues lines on the caller's thread and writes them from a thread of its own.
 * A fake output records what that writer does: writes collect in an open batch and a flush closes
 * it. Most tests hold the writer inside its first write, fill the queue behind it, then open the
 * gate and read the batches. That makes the order, the time stamps and the number of dropped lines
 * exact instead of a matter of timing. The last test uses the real output on a simulated Windows.
 */
#include "host/native_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/native_log_output.h"
#include "host/platform/sim/sim_windows.h"
#include "tests/support/gate.h"

namespace {

using namespace std::chrono_literals;

// An output whose writes can be held, as a stalled console would, on a clock the test sets.
class StallableOutput {
 public:
  // The callbacks keep a pointer to this object, so it must outlive the log built from them; the
  // tests declare it before the log for that reason.
  host::NativeLogOutput Make() {
    host::NativeLogOutput output;
    output.write = [this](std::string_view text) {
      // The exchange makes the stall hold one write only. It comes before the lock is taken, so
      // the test can still set the time or read batches while the writer is held.
      if (stall_next_write_.exchange(false)) stall.Pass();
      std::lock_guard lock(mutex_);
      batches_.back().emplace_back(text);
      changed_.notify_all();
    };
    output.flush = [this] {
      std::lock_guard lock(mutex_);
      // Starts a new empty batch, which closes the one before it.
      batches_.emplace_back();
      changed_.notify_all();
    };
    output.local_time = [this] {
      std::lock_guard lock(mutex_);
      return now_;
    };
    output.on_writer_start = [this] { ++writer_starts; };
    return output;
  }

  void StallNextWrite() { stall_next_write_ = true; }
  void SetTime(const host::platform::LocalTime& now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }

  // Completed batches (each ended by a flush).
  std::vector<std::vector<std::string>> Batches() {
    std::lock_guard lock(mutex_);
    // The last element is the batch still being filled, so it is left out. There is at least one
    // element from the start, which keeps end() - 1 valid.
    return {batches_.begin(), batches_.end() - 1};
  }

  bool WaitForBatches(size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    // The subtraction is unsigned and cannot wrap, because the vector never becomes empty.
    return changed_.wait_for(lock, timeout, [&] { return batches_.size() - 1 >= count; });
  }

  // Every write so far, flushed or not.
  std::vector<std::string> Writes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> all;
    for (const auto& b : batches_) all.insert(all.end(), b.begin(), b.end());
    return all;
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
  // Atomic because the writer thread raises it while the test thread reads it.
  std::atomic<int> writer_starts{0};

 private:
  std::atomic<bool> stall_next_write_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Starts as one empty open batch: the 1 is a size here, since a number does not convert
  // implicitly to an inner vector.
  std::vector<std::vector<std::string>> batches_{1};
  host::platform::LocalTime now_{2024, 3, 5, 9, 7, 2, 45};
};

TEST(NativeLog, StampsEachLineWithTheTimeOfWriting) {
  EXPECT_EQ(host::FormatLogTimestamp({2024, 3, 5, 9, 7, 2, 45}), "2024/03/05 09:07:02.045");
  StallableOutput out;
  {
    host::NativeLog log(out.Make());
    EXPECT_EQ(out.writer_starts, 0) << "the writer starts with the first line";
    out.StallNextWrite();
    host::ChannelLog(log, "emit state 3");
    ASSERT_TRUE(out.stall.WaitForArrivals(1));  // the writer is stuck writing the first line
    host::ChannelLog(log, "emit state 31");     // queued at 09:07:02.045
    out.SetTime({2024, 3, 5, 9, 8, 0, 7});      // written later
    // The first line reached the output with its stamp already in the text, so the new time can
    // show only in the second one.
    out.stall.Open();
    ASSERT_TRUE(out.WaitForBatches(2));
  }
  EXPECT_EQ(out.writer_starts, 1);
  EXPECT_EQ(out.Batches(), (std::vector<std::vector<std::string>>{
                               {"2024/03/05 09:07:02.045 [orvanta/chan] emit state 3\n"},
                               {"2024/03/05 09:08:00.007 [orvanta/chan] emit state 31\n"}}));
}

TEST(NativeLog, AWriterThatCannotStartIsTriedAgainAtTheNextLine) {
  StallableOutput out;
  auto output = out.Make();
  int attempts = 0;  // Enqueue's thread only
  // The first attempt throws as a system short of threads would. Enqueue must swallow that and
  // keep the line, and the next Enqueue tries again, so both lines come out in order.
  output.start_thread = [&](std::function<void()> body) {
    if (++attempts == 1)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  host::NativeLog log(std::move(output));
  EXPECT_NO_THROW(log.Enqueue("[orvanta/chan] kept"));
  EXPECT_EQ(attempts, 1);
  log.Enqueue("[orvanta/chan] next");
  EXPECT_EQ(attempts, 2);
  // Counts lines and not batches, as the writer may flush these two together or apart.
  ASSERT_TRUE(out.WaitForWrites(2));
  EXPECT_EQ(out.Writes(),
            (std::vector<std::string>{"2024/03/05 09:07:02.045 [orvanta/chan] kept\n",
                                      "2024/03/05 09:07:02.045 [orvanta/chan] next\n"}));
}

TEST(NativeLog, ALineWithControlCharactersStaysOneLine) {
  StallableOutput out;
  host::NativeLog log(out.Make());
  // The text after the line feed imitates a complete log line. Escaped to \x0a, it stays inside
  // the one real line and cannot pass for an entry of its own.
  log.Enqueue("[orvanta/chan] >> x\n2024/03/05 09:07:02.045 [orvanta/chan] disconnect complete");
  ASSERT_TRUE(out.WaitForBatches(1));
  EXPECT_EQ(out.Batches()[0], std::vector<std::string>{"2024/03/05 09:07:02.045 [orvanta/chan] >> "
                                                       "x\\x0a2024/03/05 09:07:02.045 "
                                                       "[orvanta/chan] disconnect complete\n"});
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
  // One write for the drop notice, which comes ahead of the lines and has no time stamp, and one
  // for each line that was kept.
  ASSERT_EQ(second.size(), 1u + 4096u);
  EXPECT_EQ(second[0], "[orvanta/log] 904 lines dropped while the console was stalled\n");
  EXPECT_EQ(second[1], "2024/03/05 09:07:02.045 line 905\n");
  EXPECT_EQ(second.back(), "2024/03/05 09:07:02.045 line 5000\n");
}

// The writer and line number of a whole "t<thread> n<line>" line, or nothing.
std::optional<std::pair<int, int>> WriterLine(const std::string& text) {
  // %n stores how many characters were read and does not count in sscanf's result, so 2 means both
  // numbers were found. Comparing end with the size turns away trailing text, and end stays 0 if
  // the match stops early. The line feed is checked separately because white space in a format
  // also matches nothing at all.
  int thread = 0, n = 0, end = 0;
  if (text.empty() || text.back() != '\n' ||
      std::sscanf(text.c_str(), "2024/03/05 09:07:02.045 [orvanta/chan] t%d n%d\n%n", &thread, &n,
                  &end) != 2 ||
      end != static_cast<int>(text.size()))
    return std::nullopt;
  return std::make_pair(thread, n);
}

// The count of a whole drop notice, or nothing.
std::optional<uint64_t> DropCount(const std::string& text) {
  // Read as unsigned long long to match %llu, whatever type uint64_t is on the platform.
  unsigned long long count = 0;
  int end = 0;
  if (text.empty() || text.back() != '\n' ||
      std::sscanf(text.c_str(),
                  "[orvanta/log] %llu lines dropped while the console was stalled\n%n", &count,
                  &end) != 1 ||
      end != static_cast<int>(text.size()))
    return std::nullopt;
  return count;
}

TEST(NativeLog, ManyWritersNeverOverfillTearOrReorderLines) {
  constexpr int kThreads = 16;
  constexpr int kLinesEach = 1000;
  StallableOutput out;
  host::NativeLog log(out.Make());
  // With the writer held, 16 threads of 1000 lines compete for the queue: 16000 lines for 4096
  // places, so 11904 must be reported as dropped.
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

  // Every writer finished before the console came back, so one batch holds what survived.
  ASSERT_TRUE(out.WaitForBatches(2));
  uint64_t written = 0, dropped = 0;
  for (const auto& batch : out.Batches()) {
    for (const auto& text : batch) {
      if (auto count = DropCount(text)) {
        dropped += *count;
      } else if (WriterLine(text)) {
        ++written;
      }
    }
  }
  // No line may vanish without being counted. "first" matches neither parser and so is in neither
  // sum.
  EXPECT_EQ(written + dropped, static_cast<uint64_t>(kThreads * kLinesEach));

  std::map<int, int> last_seen;
  for (const auto& batch : out.Batches()) {
    size_t lines_in_batch = 0;
    for (const auto& text : batch) {
      if (DropCount(text) || text == "2024/03/05 09:07:02.045 first\n") continue;
      const auto line = WriterLine(text);
      ASSERT_TRUE(line) << "torn line: " << text;
      ++lines_in_batch;
      const auto [thread, n] = *line;
      auto it = last_seen.find(thread);
      if (it != last_seen.end()) {
        // Numbers may skip, since lines are dropped, but within one thread they must rise. Nothing
        // is required of the order between threads.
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
  // The folder must be missing at first, or finding it at the end would prove nothing.
  ASSERT_FALSE(windows.Exists(folder));
  host::NativeLog log(host::MakeNativeLogOutput(windows));
  host::ChannelLog(log, "startup cleanup: begin");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls because the simulated Windows offers only a flush counter here. The deadline turns a
  // writer that never flushes into a failed comparison instead of a hang.
  while (windows.StdErrFlushCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(windows.StdErrFlushed(),
            "2024/03/05 09:07:02.045 [orvanta/chan] startup cleanup: begin\n");
  EXPECT_TRUE(windows.Exists(folder));
}

}  // namespace
