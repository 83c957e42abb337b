#pragma once

// The UI thread of another process, measured from outside: a program of Qt on X11 answers the
// window manager's _NET_WM_PING on its UI thread, so the time a ping waits for its answer is
// how long that thread was away from its event loop. One ping at a time, the next 5 ms after an
// answer (each ping costs the UI thread a fraction of a millisecond); the largest wait of a span of
// time is its largest UI gap, split by the thread's scheduler figures
// (/proc/<pid>/task/<pid>/schedstat, read as the ping leaves and as its answer comes) into the
// thread's own work, its wait for a CPU, and sleep (blocked: a lock, a wait on another thread, a
// file's write to disk).
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

struct UiGap {
  double ms = 0;
  double runningMs = 0;
  double waitingMs = 0;
  double sleptMs() const { return ms - runningMs - waitingMs; }
};

struct UiGaps {
  UiGap largest;             // the largest gap, and how it was spent
  double mostRunningMs = 0;  // the most own work of any one gap
  double mostSleptMs = 0;    // the longest sleep of any one gap
  // Where the UI thread was seen sleeping in that gap: the system call and the kernel function
  // it waited in, with how many of the 5 ms samples found it there.
  std::string sleptIn;
  long pings = 0;  // answered pings (0: nothing was measured)
};

class PingMeter {
 public:
  PingMeter() = default;
  PingMeter(const PingMeter&) = delete;
  PingMeter& operator=(const PingMeter&) = delete;
  ~PingMeter() { detach(); }

  // Starts pinging the mapped window of process `pid` on the display of $DISPLAY, once it has
  // one; false if none shows within `seconds`.
  bool attach(long pid, int seconds = 60) {
    detach();
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    protocols_ = atom("WM_PROTOCOLS");
    ping_ = atom("_NET_WM_PING");
    pidAtom_ = atom("_NET_WM_PID");
    // Qt sends its answer to the root window, for the window manager.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((window_ = findWindow()) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
  }

  void detach() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    window_ = 0;
  }

  // Starts a new span of time.
  void begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    gaps_ = {};
  }
  // The span up to now; a ping still unanswered counts with its wait so far.
  UiGaps end() {
    std::lock_guard<std::mutex> lock(mutex_);
    return withUnanswered(gaps_);
  }
  // A second, shorter span inside the first: whether the UI thread rests.
  void beginQuiet() {
    std::lock_guard<std::mutex> lock(mutex_);
    quiet_ = {};
  }
  UiGaps endQuiet() {
    std::lock_guard<std::mutex> lock(mutex_);
    return withUnanswered(quiet_);
  }

 private:
  struct Times {
    long long running = 0, waiting = 0;
  };
  using Clock = std::chrono::steady_clock;

  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
  }

  // A viewable top-level window of the process.
  xcb_window_t findWindow() {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (!viewable) continue;
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, children[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1),
          nullptr);
      if (property && xcb_get_property_value_length(property) == 4 &&
          *static_cast<uint32_t*>(xcb_get_property_value(property)) == pid_)
        found = children[i];
      std::free(property);
    }
    std::free(tree);
    return found;
  }

  Times threadTimes() const {
    Times times;
    const std::string path =
        "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/schedstat";
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      if (std::fscanf(file, "%lld %lld", &times.running, &times.waiting) != 2) times = {};
      std::fclose(file);
    }
    return times;
  }

  UiGap gapSince(Clock::time_point sent, Times before) const {
    const Times now = threadTimes();
    UiGap gap;
    gap.ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    gap.runningMs = static_cast<double>(now.running - before.running) / 1e6;
    gap.waitingMs = static_cast<double>(now.waiting - before.waiting) / 1e6;
    return gap;
  }

  UiGaps withUnanswered(UiGaps gaps) const {
    if (sentAt_.time_since_epoch().count() != 0) add(gaps, gapSince(sentAt_, sentTimes_));
    return gaps;
  }

  void add(UiGaps& gaps, const UiGap& gap) const {
    if (gap.ms > gaps.largest.ms) gaps.largest = gap;
    if (gap.runningMs > gaps.mostRunningMs) gaps.mostRunningMs = gap.runningMs;
    if (gap.sleptMs() > gaps.mostSleptMs) {
      gaps.mostSleptMs = gap.sleptMs();
      gaps.sleptIn.clear();
      for (const auto& [where, count] : sleptIn_)
        gaps.sleptIn += (gaps.sleptIn.empty() ? "" : ", ") + where + " " + std::to_string(count);
    }
  }

  static std::string firstWord(const std::string& path) {
    std::string word;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      char buffer[128] = {};
      if (std::fscanf(file, "%127s", buffer) == 1) word = buffer;
      std::fclose(file);
    }
    return word;
  }

  // Notes where the UI thread is now, when it is not running: its system call, the kernel
  // function it waits in and its state.
  void sampleSleep() {
    const std::string task = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_);
    FILE* file = std::fopen((task + "/stat").c_str(), "r");
    if (!file) return;
    char state = 0;
    const int read = std::fscanf(file, "%*d (%*[^)]) %c", &state);
    std::fclose(file);
    if (read != 1 || state == 'R') return;
    const std::string call = firstWord(task + "/syscall");
    static const std::map<std::string, std::string> names = {{"0", "read"},
                                                             {"1", "write"},
                                                             {"3", "close"},
                                                             {"7", "poll"},
                                                             {"9", "mmap"},
                                                             {"11", "munmap"},
                                                             {"35", "nanosleep"},
                                                             {"74", "fsync"},
                                                             {"75", "fdatasync"},
                                                             {"82", "rename"},
                                                             {"87", "unlink"},
                                                             {"202", "futex"},
                                                             {"230", "clock_nanosleep"},
                                                             {"232", "epoll_wait"},
                                                             {"257", "openat"},
                                                             {"270", "pselect6"},
                                                             {"271", "ppoll"}};
    const auto name = names.find(call);
    std::string where = (name != names.end() ? name->second : "call " + call) + "/" +
                        firstWord(task + "/wchan") + "(" + state + ")";
    // A call on a file descriptor: which file.
    if (call == "0" || call == "1" || call == "74" || call == "75") {
      std::ifstream args(task + "/syscall");
      std::string callNumber, fd;
      args >> callNumber >> fd;
      // The call may have ended meanwhile ("running"): then no number reads.
      char* end = nullptr;
      const long long number = std::strtoll(fd.c_str(), &end, 16);
      std::error_code error;
      const auto file = std::filesystem::read_symlink(
          "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(number), error);
      if (!fd.empty() && end && *end == 0 && !error) where += " on " + file.filename().string();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++sleptIn_[where];
  }

  void send(uint32_t sequence) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = protocols_;
    event.data.data32[0] = ping_;
    event.data.data32[1] = sequence;  // the timestamp's place, handed back as it came
    event.data.data32[2] = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // Whether the answer to `sequence` came within `ms`.
  bool answered(uint32_t sequence, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        bool match = false;
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
          match = message->data.data32[0] == ping_ && message->data.data32[1] == sequence;
        }
        std::free(event);
        if (match) return true;
      }
      if (xcb_connection_has_error(connection_)) return false;
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      if (left <= 0 || !running_) return false;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&fd, 1, std::min(left, 5));
      sampleSleep();
    }
  }

  void loop() {
    uint32_t sequence = 0;
    while (running_) {
      ++sequence;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        sentTimes_ = threadTimes();
        sentAt_ = Clock::now();
        sleptIn_.clear();
      }
      send(sequence);
      // An unanswered ping keeps counting (end() reads it) until its answer or the end.
      while (running_ && !answered(sequence, 1000)) {
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) break;
        const UiGap gap = gapSince(sentAt_, sentTimes_);
        sentAt_ = {};
        add(gaps_, gap);
        ++gaps_.pings;
        add(quiet_, gap);
        ++quiet_.pings;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    sentAt_ = {};
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0, window_ = 0;
  xcb_atom_t protocols_ = 0, ping_ = 0, pidAtom_ = 0;
  long pid_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  UiGaps gaps_, quiet_;
  std::map<std::string, int> sleptIn_;  // of the ping on its way
  Clock::time_point sentAt_{};
  Times sentTimes_;
};

}  // namespace bench
