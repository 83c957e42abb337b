#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "messaging/message_bridge.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/tunnel_peer.h"

namespace app::test {

using namespace std::chrono_literals;

using test_support::postToQt;
using test_support::runUntil;
using test_support::TunnelPeer;
using test_support::WithTunnelPeer;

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

// A context whose bridges talk over a real messenger, delivered on Qt's event loop.
class ChannelFixture : public LogicFixture {
 protected:
  ChannelFixture() : bridge(postToQt) { ctx().get<ChannelMessenger>().messenger = &bridge.app(); }

  messaging::MessageBridge bridge;
};

}  // namespace app::test
