#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace messaging {

// Answers one message. May be called from any thread; only the first call counts.
using BinaryReply = std::function<void(const uint8_t* reply, size_t size)>;

using BinaryMessageHandler =
    std::function<void(const uint8_t* message, size_t size, BinaryReply reply)>;

// One side's view of the engine's messenger: messages sent here arrive at the handler that the
// other side installed for the channel name.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Copies the message; delivery happens on the UI thread. A reply handler, when given, is
  // called exactly once on the UI thread (with no bytes when nobody handles the channel).
  virtual void Send(const std::string& channel, const uint8_t* message, size_t size,
                    BinaryReply reply = nullptr) const = 0;

  // Installs or, with an empty handler, removes this side's handler for the channel.
  virtual void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace messaging
