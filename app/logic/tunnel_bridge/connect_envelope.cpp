/*
 * Collects the settings that every protocol's connect carries and writes the whole envelope as one
 * JSON object. makeConnectEnvelope takes the settings as they are at that moment; the caller then
 * adds configKey, its data and the optional members before calling toJson.
 */
#include "app/logic/tunnel_bridge/connect_envelope.h"

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/tunnel_bridge/split_tunnel.h"

namespace app {

Json ConnectEnvelope::toJson() const {
  Json out = Json::object();
  out["protocol"] = protocol;
  out["description"] = description;
  out["hostName"] = hostName;
  out["dns1"] = dns1;
  out["dns2"] = dns2;
  if (mtu) out["mtu"] = *mtu;
  // Site split tunnelling is always sent as off with an empty list; only the split by application
  // comes from the settings.
  out["splitTunnelType"] = 0;
  out["splitTunnelSites"] = Json::array();
  out["appSplitTunnelType"] = appSplitTunnelType;
  out["splitTunnelApps"] = splitTunnelApps;
  out["killSwitch"] = killSwitch;
  out["needSendTraffic"] = needSendTraffic;
  if (shareVpn) out["shareVpn"] = *shareVpn;
  // The member's name depends on the protocol, for example "awg_config_data". It must be set by
  // now and differ from the names above, or it would overwrite one of them.
  out[configKey] = configData;
  if (cloakConfigData) out["cloak_config_data"] = *cloakConfigData;
  return out;
}

ConnectEnvelope makeConnectEnvelope(Context& ctx, std::string protocol, std::string description,
                                    std::string hostName, std::string dns1, std::string dns2) {
  ConnectEnvelope envelope;
  envelope.protocol = std::move(protocol);
  envelope.description = std::move(description);
  envelope.hostName = std::move(hostName);
  envelope.dns1 = std::move(dns1);
  envelope.dns2 = std::move(dns2);
  auto split = SplitTunnel(ctx).envelopeFields();
  envelope.appSplitTunnelType = split.appSplitTunnelType;
  envelope.splitTunnelApps = std::move(split.splitTunnelApps);
  envelope.killSwitch = ctx.get<SharedStore>().getKillSwitch();
  envelope.needSendTraffic = ctx.get<ConnectionValues>().needSendTraffic;
  return envelope;
}

}  // namespace app
