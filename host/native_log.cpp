/*
 * Queues log lines from any number of threads and writes them from one. Enqueue adds a line under
 * the mutex and wakes WriterLoop, which swaps the whole queue out and then formats and writes with
 * the mutex free, so a stalled console holds up the writer but not the callers. The mutex guards
 * the queue, the drop count and both flags.
 */
#include "host/native_log.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "host/log_escape.h"

namespace host {

std::string FormatLogTimestamp(const platform::LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

NativeLog::NativeLog(NativeLogOutput output) : output_(std::move(output)) {}

NativeLog::~NativeLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the mutex free, since the writer must take it to see `stopping_`.
  if (writer_.joinable()) writer_.join();
}

void NativeLog::Enqueue(std::string line) {
  {
    std::lock_guard lock(mutex_);
    if (!writer_started_) StartWriter();
    // With 4096 lines waiting, the oldest goes and the new one makes it 4096 again.
    if (lines_.size() >= kMaxQueuedLines) {
      lines_.pop_front();
      ++dropped_;
    }
    lines_.push_back(std::move(line));
  }
  wake_.notify_one();
}

void NativeLog::StartWriter() {
  try {
    auto body = [this] { WriterLoop(); };
    // The new thread may run at once, but it reaches the queue only after Enqueue releases the
    // mutex. If the start throws, `writer_started_` stays false.
    writer_ = output_.start_thread ? output_.start_thread(body) : std::thread(body);
    writer_started_ = true;
  } catch (const std::exception&) {
    // No thread for now (out of threads or memory): the lines wait for the next attempt.
  }
}

void NativeLog::WriterLoop() {
  if (output_.on_writer_start) output_.on_writer_start();
  for (;;) {
    std::deque<std::string> batch;
    uint64_t dropped = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
      if (stopping_) return;
      batch.swap(lines_);
      std::swap(dropped, dropped_);
    }
    if (dropped != 0) {
      char notice[96];
      std::snprintf(notice, sizeof notice,
                    "[orvanta/log] %llu lines dropped while the console was stalled\n",
                    static_cast<unsigned long long>(dropped));
      output_.write(notice);
    }
    for (const auto& line : batch) {
      // One write per line, so concurrent output never tears a line.
      std::string text = FormatLogTimestamp(output_.local_time());
      // Two more for the blank and the line break; escapes can still make the text grow.
      text.reserve(text.size() + line.size() + 2);
      text += ' ';
      text += EscapeForLog(line);
      text += '\n';
      output_.write(text);
    }
    output_.flush();
  }
}

void ChannelLog(NativeLog& log, std::string_view message) {
  std::string line = "[orvanta/chan] ";
  line += message;
  log.Enqueue(std::move(line));
}

}  // namespace host
