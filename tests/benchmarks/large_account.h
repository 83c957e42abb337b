#pragma once

// The dashboard of a large account for the benchmarks: countries of 50 servers each, every
// server about as large as a real one.
#include <QByteArray>
#include <cstddef>
#include <string>

namespace bench {

inline std::string server(int id) {
  const std::string n = std::to_string(id);
  return R"({"id":"s)" + n + R"(","name":"Server )" + n +
         R"(:premium","type":"vip","ip_type":"v4","status_color":"#00ff00","index":)" + n +
         R"(,"ping":40,"address":"s)" + n +
         R"(.example.test","icon_path":"https://img.example.test/s.svg","code":"DEU",)"
         R"("protocol_type":"v2ray_protocol","config":{"sni":"cdn.example.test"},)"
         R"("authorization_string":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[)"
         R"({"address":"s.example.test","port":443,"users":[{"id":"0b5e","flow":""}]}]},)"
         R"("streamSettings":{"network":"ws","security":"tls"}}],"tags":["fast","stream"]})";
}

// A dashboard of at least `bytes` of JSON text and `leastServers` servers, in one group;
// `servers` says how many servers it holds.
inline QByteArray dashboardOf(std::size_t bytes, int* servers, int leastServers = 0) {
  std::string countries;
  int id = 0;
  for (int c = 0; countries.size() < bytes || id < leastServers; ++c) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += (i ? "," : "") + server(id++);
    countries += (c ? "," : "") + std::string(R"({"id":"c)") + std::to_string(c) +
                 R"(","icon_path":"https://img.example.test/c.svg","servers":[)" + list + "]}";
  }
  *servers = id;
  return QByteArray::fromStdString(
      R"({"token":"tok","Services":[{"id":"g","icon_path":"https://img.example.test/g.svg",)"
      R"("countries":[)" +
      countries +
      R"(]}],"User":{"id":"u1","username":"sara"},"appData":[{"name":"App Name","value":"O"}]})");
}

}  // namespace bench
