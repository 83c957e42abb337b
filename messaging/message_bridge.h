#pragma once

#include <functional>
#include <memory>

#include "messaging/binary_messenger.h"

namespace messaging {

// The messenger between the Windows program (host side) and the application (app side).
//
// Every message and reply is copied, and delivered on the UI thread through the poster the
// bridge is built with. Replies are accepted from any thread; a reply that arrives after the
// bridge is gone is dropped. Every reply handler is answered exactly once: a message whose
// reply is dropped unanswered is answered with no bytes ("not implemented").
class MessageBridge {
 public:
  using Task = std::function<void()>;
  using UiThreadPoster = std::function<void(Task)>;

  explicit MessageBridge(UiThreadPoster post_to_ui_thread);
  ~MessageBridge();
  MessageBridge(const MessageBridge&) = delete;
  MessageBridge& operator=(const MessageBridge&) = delete;

  BinaryMessenger& host();
  BinaryMessenger& app();

  struct State;  // shared with pending replies, which may outlive the bridge

 private:
  class Endpoint;
  std::shared_ptr<State> state_;
  std::unique_ptr<Endpoint> host_;
  std::unique_ptr<Endpoint> app_;
};

}  // namespace messaging
