#pragma once

// The dashboard of a large account for the benchmarks (and the test backend's large account):
// countries of 50 servers each, every server about as large as a real one.
#include <QByteArray>
#include <cstddef>
#include <string>

namespace bench {

// Where the account's picture links point, and what its ids begin with (the test backend
// serves the pictures and keeps the ids apart from its demo account's).
struct AccountLinks {
  std::string pictures = "https://img.example.test";
  std::string idPrefix;
};

inline std::string server(int id, const AccountLinks& links = {}) {
  const std::string n = std::to_string(id);
  return R"({"id":")" + links.idPrefix + "s" + n + R"(","name":"Server )" + n +
         R"(:premium","type":"vip","ip_type":"v4","status_color":"#00ff00","index":)" + n +
         R"(,"ping":40,"address":"s)" + n + R"(.example.test","icon_path":")" + links.pictures +
         R"(/s.svg","code":"DEU",)"
         R"("protocol_type":"v2ray_protocol","config":{"sni":"cdn.example.test"},)"
         R"("authorization_string":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[)"
         R"({"address":"s.example.test","port":443,"users":[{"id":"0b5e","flow":""}]}]},)"
         R"("streamSettings":{"network":"ws","security":"tls"}}],"tags":["fast","stream"]})";
}

// The account's one group: at least `bytes` of JSON text and `leastServers` servers; `servers`
// says how many it holds. `extra` is JSON text of more members of the group, each with its
// comma in front.
inline std::string groupOf(std::size_t bytes, int* servers, int leastServers = 0,
                           const AccountLinks& links = {}, const std::string& extra = {}) {
  std::string countries;
  int id = 0;
  for (int c = 0; countries.size() < bytes || id < leastServers; ++c) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += (i ? "," : "") + server(id++, links);
    countries += (c ? "," : "") + std::string(R"({"id":")") + links.idPrefix + "c" +
                 std::to_string(c) + R"(","icon_path":")" + links.pictures +
                 R"(/c.svg","servers":[)" + list + "]}";
  }
  *servers = id;
  return R"({"id":")" + links.idPrefix + R"(g","icon_path":")" + links.pictures + R"(/g.svg")" +
         extra + R"(,"countries":[)" + countries + "]}";
}

// A dashboard of at least `bytes` of JSON text and `leastServers` servers, in one group;
// `servers` says how many servers it holds.
inline QByteArray dashboardOf(std::size_t bytes, int* servers, int leastServers = 0) {
  return QByteArray::fromStdString(
      R"({"token":"tok","Services":[)" + groupOf(bytes, servers, leastServers) +
      R"(],"User":{"id":"u1","username":"sara"},"appData":[{"name":"App Name","value":"O"}]})");
}

}  // namespace bench
