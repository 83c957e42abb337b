// The work of a connect on the application thread, from the selected server to the encoded
// "amneziaConnect" message: the Xray configuration completed with 0, 100 and 1,000 stored domain
// rules, and the AmneziaWG envelope with its WARP keys filled from the stored identity. Each
// beside its floor: parsing and writing out the same completed document, and encoding it.
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/core/context.h"
#include "app/data/models/domain_rule.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "messaging/standard_codec.h"
#include "tests/benchmarks/side_by_side.h"

namespace {

// Parsed into the server's core configuration by xrayServer: an array of two entries, tagged proxy
// and dns-out.
constexpr auto kServerConfig =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"de1.example.net","port":443,"users":[{"id":"6f1c2f4e-8d0b-4c4a-9a51-0e5b2d3c4f60","encryption":"none","flow":"xtls-rprx-vision"}]}]},"streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.speedtest.net","fingerprint":"chrome","publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2"}}},{"protocol":"freedom","tag":"dns-out","settings":{"redirect":"LOCAL_DNS_IP:53"}}])";

// The $private_key and $public_key values are the parts filled from the identity that Environment
// stores, so both have to stay in the text for the benchmark to cover that step.
constexpr auto kAwgConfig =
    R"({"hostName":"engage.example.net","PrivateKey":"$private_key","Address":"172.16.0.2/32","DNS":"1.1.1.1","MTU":1280,"PublicKey":"$public_key","AllowedIPs":"0.0.0.0/0, ::/0","Endpoint":"engage.example.net:2408","Jc":4,"Jmin":40,"Jmax":70,"S1":0,"S2":0,"H1":1,"H2":2,"H3":3,"H4":4})";

// Holds the storage one benchmark run works on, in a temporary directory of its own, so runs share
// no rules or preferences. It is built before the timed loop, which keeps the writing of the rules
// out of the figures.
class Environment {
 public:
  explicit Environment(int domainRules) {
    app::StoragePaths paths;
    paths.boxFolder = dir.path() + "/Documents";
    paths.preferencesFile = dir.path() + "/Roaming/Baltrove/Orvanta/preferences.json";
    // The paths are set before the shared store and the domain box are used below, so that both
    // work inside the temporary directory.
    ctx.get<app::LocalStorageProvider>().init(paths);
    auto& store = ctx.get<app::SharedStore>();
    // With 0 rules the direct-domain setting is off as well, so the /0 case measures a connect
    // without that feature, not one with an empty list.
    store.setDirectDomain(domainRules > 0);
    auto& box = ctx.get<app::LocalStorageProvider>().directedDomainBox();
    std::vector<std::pair<app::BoxKey, std::string>> rules;
    for (int i = 0; i < domainRules; ++i) {
      const std::string domain = "https://www.site" + std::to_string(i) + ".example.org";
      rules.emplace_back(domain, app::DomainRule{domain, true, false}.toStringJson());
    }
    if (!rules.empty()) box.putAll(rules);
    store.setEncrypted(
        app::WarpRegistrar::kIdentityKey,
        R"({"private_key":"aPrivateKeyOfTheDeviceAAAAAAAAAAAAAAAAAAAAA=","public_key":"aPublicKeyOfTheDeviceAAAAAAAAAAAAAAAAAAAAAA=","server_pub_key":"bPeerPublicKeyOfWarpBBBBBBBBBBBBBBBBBBBBBBB="})");
  }

  // Declared before ctx because members are destroyed in reverse order: the context goes first,
  // and only then is the directory under its files removed.
  QTemporaryDir dir;
  app::Context ctx;
};

// The envelope travels as a single string in a one-element argument list. The measured benchmarks
// and their floors all encode through here, so this cost is the same on both sides.
std::vector<uint8_t> encodedConnect(const std::string& envelope) {
  messaging::EncodableList arguments;
  arguments.emplace_back(envelope);
  return messaging::StandardMethodCodec::EncodeMethodCall({"amneziaConnect", std::move(arguments)});
}

app::VpnService xrayServer() {
  app::VpnService server;
  server.protocolType = app::ProtocolType::v2ray_protocol;
  server.address = "de1.example.net";
  server.config.coreConfig = app::V2rayCoreConfig{app::json::parse(kServerConfig), std::nullopt};
  return server;
}

// The envelope text of a connect to the server, its configuration completed.
std::string xrayEnvelope(Environment& env, app::VpnService& server) {
  // The injector and the channel are built anew on each call, so their construction counts in
  // BM_XrayEnvelope. The data goes from the injector's completed configuration to the channel's
  // text, then into the envelope with the server's address, and out as JSON.
  app::V2ConfigInjector injector(env.ctx);
  app::V2rayChannel channel(env.ctx);
  const app::V2rayCoreConfig completed = injector.applyStyles(server);
  // prepareConfigText is a coroutine; waitFor runs an event loop until it finishes, which makes
  // the step synchronous and lets the benchmark time it whole.
  const std::string text = QCoro::waitFor(channel.prepareConfigText(completed, true));
  return app::json::dump(channel._buildAmneziaEnvelope("Germany", server.address, text).toJson());
}

void BM_XrayEnvelope(benchmark::State& state) {
  Environment env(static_cast<int>(state.range(0)));
  // One server object serves all iterations and is passed by non-const reference, so a change left
  // in it would carry over to the next iteration.
  app::VpnService server = xrayServer();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto message = encodedConnect(xrayEnvelope(env, server));
    bytes = message.size();
    benchmark::DoNotOptimize(message.data());
  }
  // Size of the last message encoded. Comparing it with the floor's counter shows whether both
  // sides handled a document of the same size.
  state.counters["message_bytes"] = static_cast<double>(bytes);
}
// Each Arg reaches Environment as its number of domain rules through state.range(0). The names
// gain it as a suffix, such as BM_XrayEnvelope/100, which the pairs in main rely on.
BENCHMARK(BM_XrayEnvelope)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The floor of a document: its completed text parsed, written out again and encoded.
void documentFloor(benchmark::State& state, const std::string& completed) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The text is parsed again in every iteration, so the floor pays for a full read and write of
    // the document but for none of the work that completes it.
    const auto message = encodedConnect(app::json::dump(app::json::parse(completed)));
    bytes = message.size();
    benchmark::DoNotOptimize(message.data());
  }
  state.counters["message_bytes"] = static_cast<double>(bytes);
}

void BM_XrayEnvelopeFloor(benchmark::State& state) {
  Environment env(static_cast<int>(state.range(0)));
  app::VpnService server = xrayServer();
  // The envelope is completed once, as an argument evaluated before documentFloor starts its loop,
  // so that work stays outside the timing.
  documentFloor(state, xrayEnvelope(env, server));
}
BENCHMARK(BM_XrayEnvelopeFloor)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_AwgEnvelopeWithCachedWarpIdentity(benchmark::State& state) {
  Environment env(0);
  app::AmneziaChannel channel(env.ctx);
  // Parsed once ahead of the loop; each iteration hands the same document to prepareEnvelopeText,
  // so reading this JSON text is not part of the measured time.
  const app::Json authorization = app::json::parse(kAwgConfig);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string envelope = QCoro::waitFor(
        channel.prepareEnvelopeText(app::ProtocolType::amneziawg_protocol, authorization,
                                    "Connected to Germany", std::nullopt));
    const auto message = encodedConnect(envelope);
    bytes = message.size();
    benchmark::DoNotOptimize(message.data());
  }
  state.counters["message_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AwgEnvelopeWithCachedWarpIdentity)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_AwgEnvelopeFloor(benchmark::State& state) {
  Environment env(0);
  app::AmneziaChannel channel(env.ctx);
  // Uses the same inputs as BM_AwgEnvelopeWithCachedWarpIdentity, so that the floor handles the
  // envelope that benchmark produces. A change to the arguments in one has to be made in the
  // other.
  documentFloor(state, QCoro::waitFor(channel.prepareEnvelopeText(
                           app::ProtocolType::amneziawg_protocol, app::json::parse(kAwgConfig),
                           "Connected to Germany", std::nullopt)));
}
BENCHMARK(BM_AwgEnvelopeFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the benchmarks run, since QCoro::waitFor spins a Qt event loop.
  QCoreApplication application(argc, argv);
  // Each pair names a benchmark and then its floor, spelled as registered, with the /argument
  // suffix only where Arg is used. Renaming a benchmark or changing its arguments means changing
  // these strings too.
  return bench::runSideBySide(argc, argv,
                              {{"BM_XrayEnvelope/0", "BM_XrayEnvelopeFloor/0"},
                               {"BM_XrayEnvelope/100", "BM_XrayEnvelopeFloor/100"},
                               {"BM_XrayEnvelope/1000", "BM_XrayEnvelopeFloor/1000"},
                               {"BM_AwgEnvelopeWithCachedWarpIdentity", "BM_AwgEnvelopeFloor"}});
}
