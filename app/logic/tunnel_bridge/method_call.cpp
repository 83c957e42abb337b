/*
 * Turns the callback reply of a method channel into something a coroutine can await, and sorts
 * that reply into a value or an exception. invokeMethodValue awaits invokeMethod, which awaits a
 * ReplyAwaiter; the reply travels from the channel's callback to the awaiter through a shared
 * State. The other functions send a call without a reply handler, or convert between plain and
 * codec values.
 */
#include "app/logic/tunnel_bridge/method_call.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace app {

namespace {

// Suspends the calling coroutine until the reply arrives. The reply is delivered on the
// application thread, so it cannot race the suspension.
class ReplyAwaiter {
 public:
  ReplyAwaiter(const messaging::MethodChannel& channel, std::string method,
               messaging::EncodableValue arguments)
      : channel_(channel), method_(std::move(method)), arguments_(std::move(arguments)) {}

  bool await_ready() const noexcept { return false; }

  bool await_suspend(std::coroutine_handle<> waiter) {
    // The callback captures the shared state and not the awaiter, because resuming the coroutine
    // can destroy the awaiter while the callback is still running.
    channel_.InvokeMethod(method_, std::move(arguments_),
                          [state = state_](messaging::MethodReply reply) {
                            state->reply = std::move(reply);
                            // The handle is emptied before resuming, so the state no longer refers
                            // to a coroutine that may finish during the call.
                            if (state->waiter) std::exchange(state->waiter, {}).resume();
                          });
    // A reply delivered inside InvokeMethod found no waiter and was only stored. Nothing would
    // resume the coroutine later, so it must not suspend here.
    if (state_->reply) return false;  // answered at once: go on without suspending
    state_->waiter = waiter;
    return true;
  }

  messaging::MethodReply await_resume() { return std::move(*state_->reply); }

 private:
  struct State {
    std::optional<messaging::MethodReply> reply;
    std::coroutine_handle<> waiter;
  };

  const messaging::MethodChannel& channel_;
  std::string method_;
  messaging::EncodableValue arguments_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

// The base class is initialised first, so what() is composed from both texts before the members
// move them away.
ChannelError::ChannelError(std::string code, std::string message)
    : std::runtime_error(code + ": " + message),
      code_(std::move(code)),
      message_(std::move(message)) {}

QCoro::Task<messaging::MethodReply> invokeMethod(messaging::MethodChannel channel,
                                                 const char* method,
                                                 messaging::EncodableValue arguments) {
  // Coroutine rule: see the README, "Developers".
  ReplyAwaiter reply(channel, std::string(method), std::move(arguments));
  co_return co_await reply;
}

QCoro::Task<messaging::EncodableValue> invokeMethodValue(messaging::MethodChannel channel,
                                                         const char* method,
                                                         messaging::EncodableValue arguments) {
  // Copied before the wait: `method` is a bare pointer, and its text need not outlive the
  // suspension.
  const std::string name = method;
  auto invoking = invokeMethod(channel, method, std::move(arguments));
  messaging::MethodReply reply = co_await std::move(invoking);
  if (auto* value = std::get_if<messaging::EncodableValue>(&reply)) co_return std::move(*value);
  if (auto* error = std::get_if<messaging::MethodError>(&reply))
    throw ChannelError(error->code, error->message);
  // Neither a value nor an error is left only as the reply for a method without an implementation.
  throw ChannelError("not_implemented", "no implementation of " + name + " on " + channel.name());
}

void invokeMethodUnanswered(const messaging::MethodChannel& channel, const std::string& method,
                            messaging::EncodableValue arguments) {
  channel.InvokeMethod(method, std::move(arguments));
}

messaging::EncodableValue textArgument(std::string text) {
  messaging::EncodableList list;
  list.emplace_back(std::move(text));
  return list;
}

std::optional<int64_t> integerValue(const messaging::EncodableValue& value) {
  if (const auto* small = value.As<int32_t>()) return *small;
  if (const auto* large = value.As<int64_t>()) return *large;
  return std::nullopt;
}

}  // namespace app
