#include "app/logic/tunnel_bridge/v2ray_templates.h"

namespace app {

namespace {

Json proxyInbound(int port, const char* protocol) {
  Json inbound = Json::object();
  inbound["listen"] = "127.0.0.1";
  inbound["port"] = port;
  inbound["protocol"] = protocol;
  inbound["tag"] = protocol;
  Json sniffing = Json::object();
  sniffing["enabled"] = true;
  sniffing["destOverride"] = Json::array({"http", "tls", "fakedns"});
  sniffing["routeOnly"] = false;
  inbound["sniffing"] = std::move(sniffing);
  Json settings = Json::object();
  settings["auth"] = "noauth";
  settings["udp"] = true;
  settings["allowTransparent"] = true;
  inbound["settings"] = std::move(settings);
  return inbound;
}

}  // namespace

Json v2rayInBound() {
  return Json::array({proxyInbound(10808, "socks"), proxyInbound(10809, "http")});
}

Json v2Routing() {
  Json rule = Json::object();
  rule["type"] = "field";
  rule["port"] = "0-65535";
  rule["outboundTag"] = "proxy";
  Json routing = Json::object();
  routing["domainStrategy"] = "AsIs";
  routing["rules"] = Json::array({std::move(rule)});
  return routing;
}

Json builtInDnsHosts() {
  Json hosts = Json::object();
  hosts["domain:googleapis.cn"] = "googleapis.com";
  return hosts;
}

}  // namespace app
