#include "host/state_emitter.h"

#include <string>
#include <utility>

#include "messaging/standard_codec.h"

namespace host {

void StateEmitter::Attach(messaging::BinaryMessenger* messenger, UiThreadPoster poster) {
  std::lock_guard lock(mutex_);
  messenger_ = messenger;
  poster_ = std::move(poster);
}

void StateEmitter::Detach() { Attach(nullptr, nullptr); }

void StateEmitter::EmitConnectionState(ConnectionStateCode code) {
  ChannelLog(log_, "emit state " + std::to_string(code));
  UiThreadPoster poster;
  {
    std::lock_guard lock(mutex_);
    poster = poster_;
  }
  if (!poster) return;
  // Posted outside the lock through the copy, which holds its queue: a post racing Detach is
  // dropped by the queue or finds no messenger when it runs.
  poster([weak = weak_from_this(), code] {
    if (auto self = weak.lock()) self->SendConnectionStateEvent(code);
  });
}

void StateEmitter::SendConnectionStateEvent(ConnectionStateCode code) {
  messaging::BinaryMessenger* messenger;
  {
    std::lock_guard lock(mutex_);
    messenger = messenger_;
  }
  if (!messenger) return;
  auto bytes =
      messaging::StandardMethodCodec::EncodeSuccessEnvelope(messaging::EncodableValue(code));
  messenger->Send(kStateEventChannel, bytes.data(), bytes.size());
}

}  // namespace host
