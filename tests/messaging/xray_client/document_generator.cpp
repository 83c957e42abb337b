/*
 * Builds random JSON from the model's check tables for tests to feed back into the model. Value
 * walks a Check recursively, and Outbound and ServerDocument place its results in larger objects.
 * The draws all come from the one random_ engine, so a seed fixes the whole document, and adding,
 * removing or moving a draw changes what that seed gives from there on.
 */
#include "tests/messaging/xray_client/document_generator.h"

#include <algorithm>

#include "messaging/xray_client/outbounds.h"
#include "messaging/xray_client/routing.h"
#include "messaging/xray_client/stream_settings.h"

namespace messaging::xray_client::test {

bool CanMake(const Check& check) {
  return !check.samples.empty() || !check.fields.empty() || (check.item && CanMake(*check.item));
}

Json DocumentGenerator::Value(const Check& check, int depth) {
  // The coin is drawn only when the check has both samples and fields; with samples alone there is
  // no choice to make.
  if (!check.samples.empty() && (check.fields.empty() || Coin()))
    return check.samples[Below(check.samples.size())];
  if (!check.fields.empty()) {
    Json object = Json::object();
    for (const Field& field : check.fields) {
      if (!CanMake(field.check) || Coin()) continue;
      Json value = Value(field.check, depth + 1);
      // A null, which may itself be a sample, leaves the member out instead of writing it as null.
      if (!value.is_null()) object[field.name] = std::move(value);
    }
    return object;
  }
  if (check.item && CanMake(*check.item)) {
    if (check.lone_text && Coin()) {
      Json alone = Value(*check.item, depth + 1);
      if (alone.is_string()) return alone;
    }
    Json list = Json::array();
    // Below(4) gives 0 to 3, so a `most` of 1 allows at most one item. Past depth 6 lists stay
    // empty, which ends recursion through checks whose items lead back to themselves.
    const std::size_t count = depth > 6 ? 0 : std::min(Below(4), check.most);
    for (std::size_t i = 0; i < count; ++i) list.push_back(Value(*check.item, depth + 1));
    return list;
  }
  return nullptr;
}

Json DocumentGenerator::Outbound(std::size_t index) {
  const auto& protocols = OutboundProtocols();
  const OutboundProtocol& protocol = protocols[Below(protocols.size())];
  Json outbound = Json::object();
  outbound["protocol"] = protocol.name;
  outbound["tag"] = "out-" + std::to_string(index);
  outbound["settings"] = Value(protocol.settings);
  if (Coin()) {
    Json stream = Json::object();
    const auto& transports = Transports();
    const Transport& transport = transports[Below(transports.size())];
    stream["network"] = transport.networks[Below(transport.networks.size())];
    if (Coin()) stream[transport.settings_member] = Value(transport.settings);
    const auto& securities = Securities();
    const Transport& security = securities[Below(securities.size())];
    stream["security"] = security.networks.front();
    // A security without a settings member is left at its name, as there is no key to write
    // settings under.
    if (!security.settings_member.empty() && Coin())
      stream[security.settings_member] = Value(security.settings);
    if (Coin()) {
      Json sockopt = Value(SocketOptions());
      // Below(index) stays under index: outbound 2 can dial through out-0 or out-1, never itself.
      // The first has none before it, and Below(0) would return 0, its own number.
      if (index > 0 && Coin()) sockopt["dialerProxy"] = "out-" + std::to_string(Below(index));
      stream["sockopt"] = std::move(sockopt);
    }
    outbound["streamSettings"] = std::move(stream);
  }
  if (Coin()) outbound["mux"] = Value(Mux());
  return outbound;
}

Json DocumentGenerator::ServerDocument() {
  Json document = Json::object();
  Json outbounds = Json::array();
  const std::size_t count = 1 + Below(5);
  for (std::size_t i = 0; i < count; ++i) outbounds.push_back(Outbound(i));
  document["outbounds"] = std::move(outbounds);
  if (Coin()) document["routing"] = Value(Routing());
  if (Coin()) document["dns"] = Value(Dns());
  return document;
}

}  // namespace messaging::xray_client::test
