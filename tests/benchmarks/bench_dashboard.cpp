// Reading a large dashboard, as a sign-in or refresh does: from the answer's body as received
// (Base64, AES, gunzip, parse, models), beside the same decode with simdjson's parse alone.
#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/models/login_rp.h"
#include "app/data/network/dashboard_reader.h"
#include "tests/app/data/network/payload_sealing.h"
#include "tests/benchmarks/side_by_side.h"

namespace {

using app::Json;

Json server(int group, int country, int index) {
  const std::string id =
      std::to_string(group) + "-" + std::to_string(country) + "-" + std::to_string(index);
  Json s = Json::object();
  s["id"] = id;
  s["name"] = "Server " + id + ":premium";
  s["type"] = "vip";
  s["ip_type"] = "v4";
  s["status_color"] = "#00ff00";
  s["is_recommended"] = index == 0 ? 1 : 0;
  s["index"] = index;
  s["ping"] = 40 + index;
  s["address"] = "s" + id + ".example.test";
  s["icon_path"] = "https://img.example.test/s.svg";
  s["code"] = "DEU";
  const bool v2ray = group % 2 == 0;
  s["protocol_type"] = v2ray ? "v2ray_protocol" : "amneziawg_protocol";
  s["config"] = Json::parse(R"({"required_pfs": false, "sni": "cdn.example.test",
      "routing": {"domainStrategy": "AsIs", "rules": [{"type": "field", "outboundTag": "direct",
      "domain": ["geosite:private"]}]}})");
  s["authorization_string"] =
      v2ray ? Json::parse(R"([{"protocol": "vless", "tag": "proxy", "settings": {"vnext": [
                {"address": "s.example.test", "port": 443, "users": [{"id": "0b5e", "flow": ""}]}]},
                "streamSettings": {"network": "ws", "security": "tls"}}])")
            : Json::parse(R"({"interface": {"address": "10.0.0.2/32", "dns": "1.1.1.1",
                "private_key": "$private_key"}, "peer": {"public_key": "$public_key",
                "endpoint": "s.example.test:51820", "allowed_ips": "0.0.0.0/0"}})");
  s["country_name_translations"] = Json::parse(R"({"en": "Germany", "fa": "آلمان"})");
  s["status_color_translations"] = Json::parse(R"({"en": "good", "fa": "خوب"})");
  s["memory_limit"] = false;
  s["is_ready_to_apply"] = 1;
  s["need_to_send_traffic_usage"] = true;
  s["isps"] = Json::parse(R"({"mci": "1", "irancell": "1"})");
  s["tags"] = Json::parse(R"(["fast", "stream"])");
  return s;
}

std::string largeDashboard() {
  Json services = Json::array();
  for (int g = 0; g < 4; ++g) {
    Json countries = Json::array();
    for (int c = 0; c < 60; ++c) {
      Json servers = Json::array();
      for (int i = 0; i < 10; ++i) servers.push_back(server(g, c, i));
      Json country = Json::object();
      country["id"] = "c" + std::to_string(c);
      country["code"] = "DEU";
      country["name"] = "Country " + std::to_string(c);
      country["icon_path"] = "https://img.example.test/c" + std::to_string(c) + ".svg";
      country["country_name_translations"] = Json::parse(R"({"en": "Germany", "fa": "آلمان"})");
      country["servers"] = std::move(servers);
      countries.push_back(std::move(country));
    }
    Json group = Json::object();
    group["id"] = "g" + std::to_string(g);
    group["name"] = "Group " + std::to_string(g);
    group["index"] = g;
    group["icon"] = g % 2 == 0 ? "v2ray_protocol" : "amneziawg_protocol";
    group["countries"] = std::move(countries);
    services.push_back(std::move(group));
  }
  Json data = Json::object();
  data["token"] = "token";
  data["Services"] = std::move(services);
  data["User"] = Json::parse(R"({"id": "u1", "username": "sara", "devices": []})");
  data["appColors"] =
      Json::parse(R"({"backgroundGradient": "#112233,#445566", "button": "#abcdef"})");
  data["activePlan"] = Json::parse(R"({"created_at": "1403-01-01 10:00:00",
      "expire_date": "2025-03-20T10:00:00Z", "plan_traffic_amount": 100})");
  data["appData"] = Json::parse(R"([{"name": "App Name", "value": "Orvanta"}])");
  data["v2ray_ping_test_link"] = "https://ping.example.test/generate_204";
  data["send_external_config_traffic_in_minutes"] = 30;
  return data.dump();
}

// The text with room after it for simdjson's padding, as a decoded payload has, so that both
// the read and the floor parse it in place.
std::string paddedText(std::string text) {
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  return text;
}

const app::PayloadKey kKey{"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};

// The body of the dashboard answer, {"data":"<sealed payload>"}, as the transport hands it over.
QByteArray answerBody() {
  static const QByteArray body = R"({"data":")" +
                                 app::test::sealPayload(QByteArray::fromStdString(largeDashboard()),
                                                        kKey.key.toUtf8(), kKey.iv.toUtf8()) +
                                 R"("})";
  return body;
}

// The whole read from the answer's body to the models, as the dashboard reader makes it.
void BM_ReadDashboardAnswer(benchmark::State& state) {
  const QByteArray body = answerBody();
  app::Context context;
  for (auto _ : state) {
    app::ModelReading env;  // each read notes afresh
    app::LoginRp read = app::decodeDashboardAnswer(body, kKey, env);
    if (read.error || !read.data) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ReadDashboardAnswer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Its floor: the same decode (the body parsed, its "data" Base64-decoded, decrypted and
// gunzipped) and simdjson's parse of the text, with no models.
void BM_DecodeAndParseFloor(benchmark::State& state) {
  const QByteArray body = answerBody();
  for (auto _ : state) {
    simdjson::dom::parser outer;
    std::string_view data;
    if (outer.parse(body.constData(), static_cast<std::size_t>(body.size()))["data"].get(data))
      state.SkipWithError("no data");
    const std::optional<QByteArray> text = app::decodePayloadText(data, kKey);
    if (!text) state.SkipWithError("not decoded");
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool padded =
        text->capacity() - text->size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    if (parser.parse(text->constData(), static_cast<std::size_t>(text->size()), !padded).get(root))
      state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_DecodeAndParseFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The read from the decoded payload's JSON text to the models.
void BM_ReadLargeDashboard(benchmark::State& state) {
  const std::string text = paddedText(largeDashboard());
  app::Context context;
  app::ModelReading env;
  std::size_t servers = 0;
  for (auto _ : state) {
    app::json::FastDocument document;
    // As the reader takes a decoded payload: in place, its buffer has room for the padding.
    if (!document.parse(text, true)) state.SkipWithError("not read");
    app::Data data = app::Data::fromDocument(document, env, [](const std::string&) {});
    servers = data.services->front().countries->front().servers->size();
    benchmark::DoNotOptimize(data);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["servers/country"] = static_cast<double>(servers);
}
// Both sides repeated, their medians compared: one short run on a shared machine is noisy.
BENCHMARK(BM_ReadLargeDashboard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The floor: simdjson's parse alone of the same text, with a parser of its own per read.
void BM_SimdjsonParseFloor(benchmark::State& state) {
  const std::string text = paddedText(largeDashboard());
  for (auto _ : state) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.allocate(text.size()) || parser.parse(text).get(root))
      state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_SimdjsonParseFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The earlier way, for comparison: nlohmann's ordered parse and the models built from it.
void BM_ReadThroughNlohmann(benchmark::State& state) {
  const std::string text = largeDashboard();
  app::Context context;
  for (auto _ : state) {
    app::ModelReading env;  // each read notes afresh
    Json document = app::json::parse(text);
    app::Data data = app::Data::fromJson(document, env, [](const std::string&) {});
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ReadThroughNlohmann)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status, in kB.
long statusKilobytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long value = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
  }
  std::fclose(status);
  return value;
}

// How far the process's resident memory rises above where it stood during `work`, measured in a
// child process with the heap's free memory given back first and the peak mark reset, so that
// neither earlier runs nor memory freed earlier hide it.
template <class Work>
double peakGrowthMegabytes(const std::string& text, Work work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    malloc_trim(0);
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);  // resets the peak mark to the current size
      std::fclose(clear);
    }
    const long before = statusKilobytes("VmRSS:");
    work(text);
    const long peak = statusKilobytes("VmHWM:");
    const double grown = static_cast<double>(peak - before) / 1024.0;
    (void)!write(fds[1], &grown, sizeof grown);
    _exit(0);
  }
  close(fds[1]);
  double grown = -1;
  (void)!read(fds[0], &grown, sizeof grown);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

void reportPeakMemory() {
  const std::string text = largeDashboard();
  const double full = peakGrowthMegabytes(text, [](const std::string& t) {
    app::Context context;
    app::ModelReading env;
    app::json::FastDocument document;
    if (document.parse(t)) benchmark::DoNotOptimize(app::Data::fromDocument(document, env));
  });
  const double parse = peakGrowthMegabytes(text, [](const std::string& t) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (!parser.parse(t).get(root)) benchmark::DoNotOptimize(root);
  });
  const double earlier = peakGrowthMegabytes(text, [](const std::string& t) {
    app::Context context;
    app::ModelReading env;
    Json document = app::json::parse(t);
    benchmark::DoNotOptimize(app::Data::fromJson(document, env));
  });
  std::printf(
      "peak memory of one read of %.1f MB: +%.1f MB (simdjson parse alone +%.1f MB; "
      "through nlohmann +%.1f MB)\n",
      static_cast<double>(text.size()) / 1e6, full, parse, earlier);
}

}  // namespace

int main(int argc, char** argv) {
  reportPeakMemory();
  return bench::runSideBySide(argc, argv,
                              {{"BM_ReadDashboardAnswer", "BM_DecodeAndParseFloor", 2.0},
                               {"BM_ReadLargeDashboard", "BM_SimdjsonParseFloor", 3.0},
                               {"BM_ReadThroughNlohmann", "BM_SimdjsonParseFloor"}});
}
