/*
 * Wraps single tunnel commands in typed functions: each one makes a channel on the context's
 * messenger, sends its method and, where the answer matters, turns it into a plain value. The two
 * hotspot setters return without waiting, while the other commands are coroutines that end with
 * the reply. Reply values are checked for their type before use.
 */
#include "app/logic/tunnel_bridge/conf.h"

#include <stdexcept>

#include "app/core/context.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "messaging/tunnel_contract.h"

namespace app::conf {

using messaging::EncodableList;
using messaging::EncodableValue;

namespace {

// Does not check the index, so the caller must have checked the list's size.
std::string textItem(const EncodableList& list, std::size_t index) {
  const auto* text = list[index].As<std::string>();
  return text ? *text : std::string();
}

}  // namespace

messaging::MethodChannel channel(Context& ctx) {
  messaging::BinaryMessenger* messenger = ctx.get<ChannelMessenger>().messenger;
  if (!messenger) throw std::logic_error("the tunnel channel has no messenger yet");
  return messaging::MethodChannel(*messenger, kChannelName);
}

QCoro::Task<HotspotStatus> getHotspotStatus(Context& ctx) {
  // Coroutine rule: see the README, "Developers".
  auto asking = invokeMethodValue(channel(ctx), messaging::tunnel_contract::kGetHotspotStatus);
  const EncodableValue answer = co_await std::move(asking);
  const auto* list = answer.As<EncodableList>();
  // Guards the reads of items 0 to 2 below; a list of two items already gives the default status.
  if (!list || list->size() < 3) co_return HotspotStatus{};
  co_return HotspotStatus{integerValue((*list)[0]).value_or(0), textItem(*list, 1),
                          textItem(*list, 2)};
}

void setHotspotConfig(Context& ctx, const std::string& name, const std::string& passphrase) {
  invokeMethodUnanswered(channel(ctx), messaging::tunnel_contract::kConfigureHotspot,
                         EncodableList{EncodableValue(name), EncodableValue(passphrase)});
}

void setHotspotEnabled(Context& ctx, bool enabled) {
  invokeMethodUnanswered(channel(ctx), messaging::tunnel_contract::kSetHotspotEnabled,
                         EncodableList{EncodableValue(enabled)});
}

QCoro::Task<> showAppNotifSettings(Context& ctx) {
  // Coroutine rule: see the README, "Developers".
  auto showing = invokeMethod(channel(ctx), messaging::tunnel_contract::kShowAppNotifSettings);
  co_await std::move(showing);
}

QCoro::Task<int64_t> openVpnSettings(Context& ctx) {
  // Coroutine rule: see the README, "Developers".
  auto opening = invokeMethodValue(channel(ctx), messaging::tunnel_contract::kOpenVpnSettings,
                                   EncodableValue(EncodableList()));
  const EncodableValue answer = co_await std::move(opening);
  const auto value = integerValue(answer);
  // Unlike the hotspot status there is no default value: an answer of another type becomes a
  // ChannelError, so callers handle it like a failed call.
  if (!value) throw ChannelError("bad_answer", "openVpnSettings did not answer an integer");
  co_return *value;
}

}  // namespace app::conf
