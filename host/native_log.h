#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "host/platform/platform.h"

namespace host {

// "%04d/%02d/%02d %02d:%02d:%02d.%03d"
std::string FormatLogTimestamp(const platform::LocalTime& t);

// What the log's writer thread uses of the outside world.
struct NativeLogOutput {
  std::function<void(std::string_view)> write;  // the standard error stream
  std::function<void()> flush;
  std::function<platform::LocalTime()> local_time;
  std::function<void()> on_writer_start;  // makes sure the "Orvanta" folder exists
  // Starts the writer thread; empty means std::thread. May throw, as std::thread does.
  std::function<std::thread(std::function<void()>)> start_thread;
};

// The window process's log. Callers hand it complete lines (tagged, without the line break)
// and never wait: one writer thread stamps each line with the local time of writing and writes
// it, its control characters escaped so that it stays one line. At most kMaxQueuedLines wait;
// beyond that the oldest are dropped and counted, and the count is reported before the next
// batch. A writer thread that cannot be started is tried again at the next line.
class NativeLog {
 public:
  static constexpr size_t kMaxQueuedLines = 4096;

  explicit NativeLog(NativeLogOutput output);
  // The process keeps its log to the end; a test's log stops its writer and drops what waits.
  ~NativeLog();
  NativeLog(const NativeLog&) = delete;
  NativeLog& operator=(const NativeLog&) = delete;

  // Callable from any thread; the first line starts the writer.
  void Enqueue(std::string line);

 private:
  void StartWriter();  // mutex held
  void WriterLoop();

  NativeLogOutput output_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool writer_started_ = false;
  bool stopping_ = false;
  std::deque<std::string> lines_;
  uint64_t dropped_ = 0;
  std::thread writer_;
};

// A line of the tunnel channel: "[orvanta/chan] " and the message.
void ChannelLog(NativeLog& log, std::string_view message);

}  // namespace host
