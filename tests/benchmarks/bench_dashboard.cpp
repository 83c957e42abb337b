// Reading a large dashboard, as a sign-in or refresh does: from the answer's body as received
// (Base64, AES, gunzip, parse, models), beside its floor: the same decode made with OpenSSL and
// zlib directly and simdjson's parse alone.
#include <emmintrin.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/models/login_rp.h"
#include "app/data/network/dashboard_reader.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/stored_value_cipher.h"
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

// Base64 with OpenSSL's block decoder, white space and padding as a server sends them.
std::size_t rawBase64(std::string_view text, unsigned char* out) {
  const int written = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0) return 0;
  std::size_t size = static_cast<std::size_t>(written);
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) --size;
  return size;
}

// Its floor, with no code of the project: simdjson takes the body's "data", OpenSSL decodes its
// Base64 and decrypts it, OpenSSL decodes the inner Base64, zlib inflates into a buffer sized from
// the gzip trailer, and simdjson parses the text in place.
void BM_RawDecodeAndParseFloor(benchmark::State& state) {
  const QByteArray body = answerBody();
  const QByteArray key = kKey.key.toUtf8();
  const QByteArray iv = kKey.iv.toUtf8();
  for (auto _ : state) {
    simdjson::dom::parser outer;
    std::string_view data;
    if (outer.parse(body.constData(), static_cast<std::size_t>(body.size()))["data"].get(data))
      state.SkipWithError("no data");
    std::vector<unsigned char> sealed(data.size() / 4 * 3 + 3);
    const std::size_t sealedSize = rawBase64(data, sealed.data());
    std::vector<unsigned char> plain(sealedSize + 16);
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    EVP_DecryptUpdate(cipher, plain.data(), &written, sealed.data(), static_cast<int>(sealedSize));
    if (EVP_DecryptFinal_ex(cipher, plain.data() + written, &last) != 1)
      state.SkipWithError("not decrypted");
    EVP_CIPHER_CTX_free(cipher);
    const std::string_view inner(reinterpret_cast<const char*>(plain.data()),
                                 static_cast<std::size_t>(written + last));
    std::vector<unsigned char> zipped(inner.size() / 4 * 3 + 3);
    const std::size_t zippedSize = rawBase64(inner, zipped.data());
    const unsigned char* trailer = zipped.data() + zippedSize - 4;
    const std::size_t size = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) |
                             (static_cast<std::size_t>(trailer[3]) << 24);
    std::unique_ptr<char[]> text(new char[size + simdjson::SIMDJSON_PADDING]);
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = zipped.data();
    stream.avail_in = static_cast<uInt>(zippedSize);
    stream.next_out = reinterpret_cast<Bytef*>(text.get());
    stream.avail_out = static_cast<uInt>(size);
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("not inflated");
    inflateEnd(&stream);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.get(), size, false).get(root)) state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_RawDecodeAndParseFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The dashboard as the settings file keeps it: its JSON text encrypted (AES-CTR, PKCS#7) and
// written as hexadecimal text.
const std::string kStoredKey = "StoredValueKeyOf32BytesForBench!";
const std::string kStoredIv = "StoredValueIv016";
const std::string& storedHex() {
  static const std::string hex = app::stored_value_cipher::encrypt(
                                     "{\"data\":" + largeDashboard() + "}", kStoredKey, kStoredIv)
                                     .value_or("");
  return hex;
}

// The read of the stored dashboard, as a start with a signed-in account makes it: hex, AES-CTR,
// padding, UTF-8 check, parse, models.
void BM_ReadStoredDashboard(benchmark::State& state) {
  const std::string& hex = storedHex();
  for (auto _ : state) {
    app::StoredDashboardRead read = app::readStoredDashboardText(hex, false, kStoredKey, kStoredIv);
    if (!read.dashboard || !read.dashboard->data) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
  state.counters["hex_bytes"] = static_cast<double>(hex.size());
}
BENCHMARK(BM_ReadStoredDashboard)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The floor's steps after the hex: OpenSSL's AES-CTR over the decoded bytes in place, the padding
// cut, simdjson's UTF-8 check and its parse in place (the buffer has room for its padding).
void decryptAndParseFloor(benchmark::State& state, unsigned char* bytes, std::size_t size) {
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  int written = 0;
  EVP_EncryptInit_ex(cipher, EVP_aes_256_ctr(), nullptr,
                     reinterpret_cast<const unsigned char*>(kStoredKey.data()),
                     reinterpret_cast<const unsigned char*>(kStoredIv.data()));
  EVP_EncryptUpdate(cipher, bytes, &written, bytes, static_cast<int>(size));
  EVP_CIPHER_CTX_free(cipher);
  const std::size_t text = size - bytes[size - 1];
  if (!simdjson::validate_utf8(reinterpret_cast<const char*>(bytes), text))
    state.SkipWithError("not UTF-8");
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(bytes, text, false).get(root)) state.SkipWithError("not JSON");
  benchmark::DoNotOptimize(root);
}

// Its floor, with no code of the project: the hex decoded by a plain table into one buffer with
// room for simdjson's padding, OpenSSL's AES-CTR over it in place, the padding cut, simdjson's
// UTF-8 check and its parse in place. It does less than the read: it checks neither the digits
// nor the padding, looks for no NUL byte, bounds no object and makes no models.
void BM_StoredReadFloor(benchmark::State& state) {
  const std::string& hex = storedHex();
  static const auto nibbles = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) t['a' + c] = t['A' + c] = static_cast<unsigned char>(10 + c);
    return t;
  }();
  for (auto _ : state) {
    const std::size_t size = hex.size() / 2;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + simdjson::SIMDJSON_PADDING]);
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<unsigned char>(nibbles[in[2 * i]] << 4 | nibbles[in[2 * i + 1]]);
    decryptAndParseFloor(state, bytes.get(), size);
  }
}
BENCHMARK(BM_StoredReadFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The same floor with the hex decoded 32 digits at a time with SSE2, as the read decodes it (and,
// like the table above, without looking for bytes that are no digits): the faster of the two,
// the one the read is held to.
void BM_StoredReadFloorSse2(benchmark::State& state) {
  const std::string& hex = storedHex();
  for (auto _ : state) {
    const std::size_t size = hex.size() / 2;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + simdjson::SIMDJSON_PADDING]);
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    const auto values = [](__m128i digits) {
      const __m128i digit = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
      const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
      const __m128i letter =
          _mm_sub_epi8(_mm_or_si128(digits, _mm_set1_epi8(0x20)), _mm_set1_epi8('a' - 10));
      const __m128i v =
          _mm_or_si128(_mm_and_si128(isDigit, digit), _mm_andnot_si128(isDigit, letter));
      return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x00ff)), 4),
                          _mm_srli_epi16(v, 8));
    };
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      const auto* digits = reinterpret_cast<const __m128i*>(in + 2 * i);
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(bytes.get() + i),
          _mm_packus_epi16(values(_mm_loadu_si128(digits)), values(_mm_loadu_si128(digits + 1))));
    }
    for (; i < size; ++i) {
      const auto nibble = [](unsigned char c) {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      };
      bytes[i] = static_cast<unsigned char>(nibble(in[2 * i]) << 4 | nibble(in[2 * i + 1]));
    }
    decryptAndParseFloor(state, bytes.get(), size);
  }
}
BENCHMARK(BM_StoredReadFloorSse2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The project's own decode and simdjson's parse, with no models: the share of the read that the
// decoding takes, for comparison.
void BM_DecodeAndParse(benchmark::State& state) {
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
BENCHMARK(BM_DecodeAndParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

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
                              {{"BM_ReadDashboardAnswer", "BM_RawDecodeAndParseFloor", 2.0},
                               {"BM_ReadStoredDashboard", "BM_StoredReadFloorSse2", 2.0},
                               {"BM_ReadStoredDashboard", "BM_StoredReadFloor"},
                               {"BM_DecodeAndParse", "BM_RawDecodeAndParseFloor"},
                               {"BM_ReadLargeDashboard", "BM_SimdjsonParseFloor", 3.0},
                               {"BM_ReadThroughNlohmann", "BM_SimdjsonParseFloor"}});
}
