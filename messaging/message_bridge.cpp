/*
 * Carries messages between two endpoints that share one State. Send copies the bytes and posts a
 * task; on the UI thread that task looks up the other side's handler and calls it with a reply,
 * which posts the answer back the same way. Tasks and replies hold State weakly and check alive
 * when they run, so those left after the bridge is destroyed do nothing.
 */
#include "messaging/message_bridge.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace messaging {

struct MessageBridge::State {
  explicit State(UiThreadPoster p) : post(std::move(p)) {}

  // Called without the mutex from whichever thread sends or answers, so the poster must accept
  // calls from several threads at once.
  UiThreadPoster post;
  std::atomic<bool> alive{true};
  std::mutex mutex;
  std::map<std::string, BinaryMessageHandler> handlers[2];

  BinaryMessageHandler HandlerOf(int side, const std::string& channel) {
    std::lock_guard lock(mutex);
    auto it = handlers[side].find(channel);
    // Returns a copy, so the handler runs with the mutex free and may itself call
    // SetMessageHandler.
    return it == handlers[side].end() ? BinaryMessageHandler() : it->second;
  }
};

namespace {

using Bytes = std::vector<uint8_t>;

// Carries one reply back to the sender, once, whichever thread answers.
class PendingReply {
 public:
  PendingReply(std::weak_ptr<MessageBridge::State> state, BinaryReply on_reply)
      : state_(std::move(state)), on_reply_(std::move(on_reply)) {}

  ~PendingReply() { Deliver(Bytes()); }

  void Deliver(Bytes bytes) {
    // Lets one caller past, which makes moving on_reply_ below sound; the destructor's empty
    // answer stops here when another came first.
    if (answered_.exchange(true)) return;
    if (!on_reply_) return;
    auto state = state_.lock();
    if (!state || !state->alive) return;  // the messenger is gone: drop the reply
    state->post([weak = state_, on_reply = std::move(on_reply_), bytes = std::move(bytes)] {
      auto s = weak.lock();
      if (!s || !s->alive) return;
      on_reply(bytes.data(), bytes.size());
    });
  }

 private:
  std::weak_ptr<MessageBridge::State> state_;
  BinaryReply on_reply_;
  std::atomic<bool> answered_{false};
};

}  // namespace

class MessageBridge::Endpoint : public BinaryMessenger {
 public:
  Endpoint(std::shared_ptr<State> state, int side) : state_(std::move(state)), side_(side) {}

  void Send(const std::string& channel, const uint8_t* message, size_t size,
            BinaryReply reply) const override {
    if (!state_->alive) return;
    auto pending = std::make_shared<PendingReply>(state_, std::move(reply));
    Bytes copy(message, message + (message ? size : 0));
    int receiver = 1 - side_;
    state_->post([weak = std::weak_ptr<State>(state_), receiver, channel, copy = std::move(copy),
                  pending]() mutable {
      auto state = weak.lock();
      if (!state || !state->alive) return;
      BinaryMessageHandler handler = state->HandlerOf(receiver, channel);
      if (!handler) return;  // `pending` answers with no bytes when it goes
      BinaryReply reply = [pending](const uint8_t* data, size_t n) {
        pending->Deliver(Bytes(data, data + (data ? n : 0)));
      };
      // Leaves the reply as the only owner, so a handler that drops it unanswered triggers the
      // empty answer then, not when the poster destroys the task.
      pending.reset();
      handler(copy.data(), copy.size(), std::move(reply));
    });
  }

  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    std::lock_guard lock(state_->mutex);
    if (handler) {
      state_->handlers[side_][channel] = std::move(handler);
    } else {
      state_->handlers[side_].erase(channel);
    }
  }

 private:
  std::shared_ptr<State> state_;
  int side_;
};

MessageBridge::MessageBridge(UiThreadPoster post_to_ui_thread)
    : state_(std::make_shared<State>(std::move(post_to_ui_thread))),
      host_(std::make_unique<Endpoint>(state_, 0)),
      app_(std::make_unique<Endpoint>(state_, 1)) {}

MessageBridge::~MessageBridge() {
  // Cleared first, so replies released along with the handlers are dropped, not posted. The
  // handlers are swapped out and destroyed after the lock is released, which keeps the destructors
  // of what they captured from running under the mutex.
  state_->alive = false;
  std::map<std::string, BinaryMessageHandler> dropped[2];
  {
    std::lock_guard lock(state_->mutex);
    dropped[0].swap(state_->handlers[0]);
    dropped[1].swap(state_->handlers[1]);
  }
}

BinaryMessenger& MessageBridge::host() { return *host_; }
BinaryMessenger& MessageBridge::app() { return *app_; }

}  // namespace messaging
