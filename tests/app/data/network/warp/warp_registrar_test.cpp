/*
 * A registrar fills the placeholders of tunnel configurations with keys, registering with the
 * service when no usable identity is stored. The local backend stands in for that service: its
 * request log shows whether and how a registration was made, and the store shows what was kept.
 * Keys are generated on the client, the server's key comes from the answer, and the three are
 * stored together encrypted. Later uses read them back without another request.
 */
#include "app/data/network/warp/warp_registrar.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/data/network/warp/wireguard_keys.h"
#include "app/data/storage/shared_store.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

using json = nlohmann::ordered_json;
using testing::CannedAnswer;
using testing::TestBackend;
using namespace std::chrono_literals;

// 32 bytes as 44 Base64 characters, the form of a WireGuard key. The tests compare it as text and
// never decode it.
constexpr auto kPeerKey = "bmXOC+F1FxEMF9dyiK2H5/1SUtzH0JuVo51h2wPfgyo=";
constexpr auto kPath = TestBackend::kWarpRegistrationPath;

// Wraps the peers as {"config":{"peers":...}}, the part of the answer that the registrar reads the
// server's key from.
QByteArray answerWithPeers(const json& peers) {
  return QByteArray::fromStdString(json{{"config", {{"peers", peers}}}}.dump());
}

// QCoro's waitFor does not return when the task throws: catch inside a coroutine instead.
QCoro::Task<std::optional<std::string>> errorOf(QCoro::Task<QString> task) {
  // The task is taken by value, so this coroutine's frame owns it while it runs. An empty result
  // means that it ended without a WarpError; any other exception is not caught here.
  try {
    co_await std::move(task);
  } catch (const WarpError& e) {
    co_return std::string(e.what());
  }
  co_return std::nullopt;
}

class WarpRegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend has to run first, since its origin is read below to point the registrar at it.
    ASSERT_NE(backend.start(), 0);
    storage.start();
    ctx().put(std::make_unique<TrustedAuthorities>(
        TrustedAuthorities{{{backend.authority().caCertificate()}}}));
    ctx().get<ApiEnvironment>().warpApi = backend.origin();
    ctx().get<NetTiming>().warpTimeout = 20s;  // bounds only a test that fails
    // The braces nest as an array holding one object holding one pair, so the default answer has
    // exactly one peer. Tests that need another answer replace it.
    backend.answer(kPath, CannedAnswer::json(200, answerWithPeers({{{"public_key", kPeerKey}}})));
  }

  Context& ctx() { return *storage.ctx; }
  SharedStore& store() { return ctx().get<SharedStore>(); }
  // A new registrar on each call, so an identity can pass from one to the next only through the
  // store.
  WarpRegistrar registrar() { return WarpRegistrar(ctx()); }
  // The stored form, as the file holds it.
  std::string rawStored() { return store().get("warpIdentityKey", ""); }
  // Reads the decrypted entry. With exceptions switched off, text that is no JSON gives a
  // discarded value for fromJson and does not throw here.
  WarpIdentity stored() {
    return WarpIdentity::fromJson(
        json::parse(store().getEncrypted("warpIdentityKey"), nullptr, false));
  }

  TestBackend backend;
  app::test::StorageFixture storage;
};

TEST_F(WarpRegistrarTest, TextWithoutPlaceholdersNeedsNoRegistration) {
  auto r = registrar();
  EXPECT_EQ(QCoro::waitFor(r.resolveText("PrivateKey = abc")), "PrivateKey = abc");
  // A map without placeholders comes back equal, its number included, and neither call may touch
  // the network or the store.
  const json map = {{"a", "x"}, {"n", 1}};
  EXPECT_EQ(QCoro::waitFor(r.resolve(map)), map);
  EXPECT_TRUE(backend.requests().empty());
  EXPECT_EQ(rawStored(), "");
}

TEST_F(WarpRegistrarTest, RegistrationRequestHasTheExpectedShape) {
  auto r = registrar();
  QCoro::waitFor(r.ensureIdentity());
  // An assertion, since the next line indexes the first request.
  ASSERT_EQ(backend.requests().size(), 1u);
  const auto& request = backend.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, kPath);
  EXPECT_EQ(request.header("CF-Client-Version"), "a-7.21-0721");
  EXPECT_EQ(request.header("User-Agent"), "okhttp/3.12.1");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Accept"), "application/json");
  const json body = json::parse(request.body.toStdString());
  // The body is parsed as ordered_json, which keeps the order sent, so this list checks the order
  // of the members as well as their names.
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"key", "tos", "type", "model", "name", "locale"}));
  EXPECT_EQ(body["type"], "PC");
  EXPECT_EQ(body["model"], "standalone-app");
  EXPECT_EQ(body["name"], "quillet");
  EXPECT_EQ(body["locale"], "en_US");
  // A UTC time with exactly three digits for the fraction, closed by Z.
  EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                  .match(QString::fromStdString(body["tos"].get<std::string>()))
                  .hasMatch());
  // The key sent is the public key of the stored private key.
  const WarpIdentity identity = stored();
  EXPECT_EQ(body["key"], identity.publicKey.toStdString());
  // The public key is derived again from the stored private one. That it equals both the stored
  // and the sent key proves that the two halves form a pair, which comparing texts alone would
  // not.
  const QByteArray raw = QByteArray::fromBase64(identity.privateKey.toLatin1());
  X25519Bytes scalar{};
  std::copy(raw.begin(), raw.end(), scalar.begin());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(WireguardKeys::publicKey(scalar)->data()), 32)
                .toBase64(),
            identity.publicKey.toLatin1());
}

TEST_F(WarpRegistrarTest, PlaceholdersAreFilledFromOneStoredIdentity) {
  auto r = registrar();
  // Of the two placeholders, $private_key stands for the client's own key, but $public_key stands
  // for the server's, not for the client's public key.
  const QString text = QCoro::waitFor(
      r.resolveText(R"({"secretKey":"$private_key","peers":[{"publicKey":"$public_key"}]})"));
  const WarpIdentity identity = stored();
  ASSERT_TRUE(identity.isValid());
  EXPECT_EQ(identity.serverPubKey, kPeerKey);
  // Kept encrypted: lower-case hexadecimal that holds no key in clear.
  const std::string raw = rawStored();
  // rawStored reads the entry without decrypting it, so this sees the text as it lies in the file.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]+$").match(QString::fromStdString(raw)).hasMatch());
  EXPECT_EQ(raw.find(identity.privateKey.toStdString()), std::string::npos);
  EXPECT_EQ(text, QString(R"({"secretKey":"%1","peers":[{"publicKey":"%2"}]})")
                      .arg(identity.privateKey, kPeerKey));

  // Four kinds of value: a placeholder alone, one inside longer text, a number and a nested
  // object. Only strings at the top level are filled in; the nested "$private_key" has to come
  // back as it was.
  const json map = {{"PrivateKey", "$private_key"},
                    {"Peer", "PublicKey = $public_key\nEndpoint = 1.2.3.4"},
                    {"MTU", 1280},
                    {"Nested", {{"k", "$private_key"}}}};
  const json resolved = QCoro::waitFor(r.resolve(map));
  const json expected = {{"PrivateKey", identity.privateKey.toStdString()},
                         {"Peer", "PublicKey = " + std::string(kPeerKey) + "\nEndpoint = 1.2.3.4"},
                         {"MTU", 1280},
                         {"Nested", {{"k", "$private_key"}}}};
  EXPECT_EQ(resolved, expected);
  EXPECT_EQ(resolved.begin().key(), "PrivateKey");  // same order
  EXPECT_EQ(backend.requests().size(), 1u);         // the second use read the stored one
}

struct FailureCase {
  const char* name;
  CannedAnswer answer;
  const char* message;  // empty: any message
};

TEST_F(WarpRegistrarTest, FailedRegistrationsStoreNothing) {
  // The cases keep pointers into this string, so it has to outlive them. The three escaped bytes
  // are one dash in UTF-8.
  const std::string noPeer =
      "WARP registration returned no peer public key \xE2\x80\x94 cannot build a tunnel config "
      "without the real server key";
  // A 200 answer without a usable peer key gives the same message whether the list is empty, the
  // key is blank, the config is absent or the body is no JSON. A server error or silence only has
  // to give some message.
  const std::vector<FailureCase> cases = {
      {"server error", CannedAnswer::json(500, "{}"), ""},
      {"empty peers", CannedAnswer::json(200, answerWithPeers(json::array())), noPeer.c_str()},
      {"empty peer key", CannedAnswer::json(200, answerWithPeers({{{"public_key", ""}}})),
       noPeer.c_str()},
      {"no config", CannedAnswer::json(200, R"({"id":"x"})"), noPeer.c_str()},
      {"not json", CannedAnswer::text(200, "hello"), noPeer.c_str()},
      {"no answer", CannedAnswer::never(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A short time-out only where no answer ever comes: an answer is read however slow the
    // machine is.
    ctx().get<NetTiming>().warpTimeout = c.answer.hang ? 300ms : 20s;
    backend.answer(kPath, c.answer);
    auto r = registrar();
    const auto error = QCoro::waitFor(errorOf(r.resolveText("$private_key")));
    ASSERT_TRUE(error.has_value());
    if (*c.message) {
      EXPECT_EQ(*error, c.message);
    } else {
      EXPECT_FALSE(error->empty());
    }
    // The cases share one store. An identity left by one of them would let the next resolve
    // without registering, and its expected error would not come.
    EXPECT_EQ(rawStored(), "");
  }
}

TEST_F(WarpRegistrarTest, IncompleteOrBrokenStoredIdentityIsReplaced) {
  // The first two hold both client keys but no server key, which is not enough; the last two hold
  // no identity at all. Each has to lead to one new registration.
  const std::vector<QString> storedValues = {
      R"({"private_key":"a","public_key":"b","server_pub_key":""})",
      R"({"private_key":"a","public_key":"b"})",
      "not json",
      "[]",
  };
  for (const auto& value : storedValues) {
    SCOPED_TRACE(value.toStdString());
    backend.clearLog();
    // Stored encrypted like a real identity, so that it is the content that is refused and not the
    // form.
    store().setEncrypted("warpIdentityKey", value.toStdString());
    auto r = registrar();
    const WarpIdentity identity = QCoro::waitFor(r.ensureIdentity());
    EXPECT_EQ(backend.requests().size(), 1u);
    EXPECT_TRUE(identity.isValid());
    // The new identity has replaced the broken entry, so the one returned and the one in the store
    // are the same.
    EXPECT_EQ(stored().privateKey, identity.privateKey);
  }
}

TEST(WarpIdentityTest, ReadsLeniently) {
  // Null reads as an empty text and the number 12 as "12", with no exception for a wrong type. The
  // empty private key then makes the identity invalid.
  const WarpIdentity identity = WarpIdentity::fromJson(
      json{{"private_key", nullptr}, {"public_key", 12}, {"server_pub_key", "k"}});
  EXPECT_EQ(identity.privateKey, "");
  EXPECT_EQ(identity.publicKey, "12");
  EXPECT_EQ(identity.serverPubKey, "k");
  EXPECT_FALSE(identity.isValid());
}

}  // namespace
}  // namespace app
