#pragma once

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/logic/plugin_port/channel_messenger.h"
#include "engine/message_bridge.h"
#include "host/tunnel_control_channel.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/host/capturing_log.h"
#include "tests/support/gate.h"
#include "tests/host/scripted_engines.h"

namespace app::test {

using namespace std::chrono_literals;

// Hands a task to Qt's event loop on the application thread; callable from any thread.
inline void postToQt(std::function<void()> task) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

// Runs Qt's event loop until `done` holds; false when the safety time-out passed first.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
  guard.start(timeout);
  while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// The failure text of a task, none when it succeeded. (QCoro's waitFor does not return when
// the awaited task throws, so the catch is inside a coroutine.)
template <class T>
QCoro::Task<std::optional<std::string>> failureOf(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    co_return std::string(e.what());
  }
  co_return std::nullopt;
}

// The Windows program's real tunnel channel, with scripted engines, on the host side of the
// messenger. Its monitor parks after each tick; no test here needs it to tick.
class TunnelPeer {
 public:
  explicit TunnelPeer(engine::BinaryMessenger& hostSide) {
    channel.emplace(logs.log, engines.engines(),
                    [this](std::chrono::milliseconds) { monitorGate.Pass(); });
    channel->Register(hostSide, postToQt);
    monitorGate.WaitForArrivals(1);
    channel->WaitForWorkers(10s);
  }
  ~TunnelPeer() {
    channel->WaitForWorkers(10s);
    monitorGate.Open();
    channel.reset();
  }

  // The log writes from a thread of its own: a mark logged now comes after every line already
  // queued, so once it is written, so are they.
  void flushLog() {
    const std::string mark = "[test] mark " + std::to_string(++marks_);
    logs.log.Enqueue(mark);
    logs.WaitForLine(mark);
  }

  // How often `line` was logged so far.
  int countOf(const std::string& line) {
    flushLog();
    return logs.CountLines(line);
  }

  // The position of the first log line equal to `line`, or -1.
  int positionOf(const std::string& line) {
    flushLog();
    const auto lines = logs.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }

  host_test::CapturingLog logs;
  host_test::ScriptedEngines engines;
  test_support::Gate monitorGate;
  std::optional<host::TunnelControlChannel> channel;

 private:
  int marks_ = 0;
};

// A context whose bridges talk over a real messenger, delivered on Qt's event loop.
class ChannelFixture : public LogicFixture {
 protected:
  ChannelFixture() : bridge(postToQt) { ctx().get<ChannelMessenger>().messenger = &bridge.app(); }

  engine::MessageBridge bridge;
};

}  // namespace app::test
