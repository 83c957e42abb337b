#pragma once

#include <QString>
#include <vector>

namespace app {

// The build's API flavour; only its position matters (it picks the built-in API host).
enum class Flavor { production, productionMirror, beta, betaMirror, development };

// A built-in API host. Only `domain` is read; the other two fields take part in no check.
struct AppDomain {
  QString domain;
  QString piningHash;
  QString filename = QStringLiteral("ssl_cert1.pem");
};

// Where the application's outside services live, and the start-up values that every request
// carries. One per process, in the Context; tests point it at the loopback test backend.
struct ApiEnvironment {
  Flavor currentAppFlavor = Flavor::production;  // only its position matters
  std::vector<AppDomain> baseUrls = {
      {QStringLiteral("api.orvanta.net"), {}},
      {QStringLiteral("api2.orvanta.net"), {}},
      {QStringLiteral("api3.orvanta.net"), {}},
  };
  QString apiPathSegment = QStringLiteral("api");
  // Origin of the configuration host (the API host and the emergency configuration).
  QString configHost = QStringLiteral("https://config.orvanta.net");
  // Origin of the WARP registration API.
  QString warpApi = QStringLiteral("https://api.cloudflareclient.com");
  QString currentAppVersion;  // set at start-up, before any request
  QString fcmToken;           // nothing sets it: always empty

  QString remoteHostUrl() const { return configHost + QStringLiteral("/url"); }
  // The emergency configuration; of the configuration map only "all" is read.
  QString forceConfigUrl() const { return configHost + QStringLiteral("/config-2.6.3"); }
};

// The API base URL: the fetched host when there is one, else the flavour's built-in host.
QString getApiWithFlavor(const ApiEnvironment& environment, const QString& remoteBase);

}  // namespace app
