/*
 * Wraps the channel calls for battery optimisation and GPS settings, each sent over conf::channel
 * and awaited through invokeMethodValue. Two helpers set how failures end: one turns them into
 * false, the other drops them, while the battery call uses neither and lets them through. Starting
 * the GPS service first looks up the server's country and makes no call without coordinates.
 */
#include "app/logic/tunnel_bridge/mobile_channel_calls.h"

#include <QString>

#include "app/core/context.h"
#include "app/core/utils/country/countries.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/text_replace.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

using messaging::EncodableValue;

// The await stands inside the try, so an exception carried by the task is caught here and becomes
// false; awaited outside, it would reach the caller.
QCoro::Task<bool> booleanOrFalse(Context& ctx, const char* method, EncodableValue arguments = {}) {
  try {
    // Coroutine rule: see the README, "Developers".
    auto asking = invokeMethodValue(conf::channel(ctx), method, std::move(arguments));
    const EncodableValue answer = co_await std::move(asking);
    // An answer of another type gives a null pointer, which counts as false.
    const auto* flag = answer.As<bool>();
    co_return flag&&* flag;
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<> swallowed(Context& ctx, const char* method) {
  try {
    auto asking = invokeMethodValue(conf::channel(ctx), method);
    co_await std::move(asking);
  } catch (const std::exception&) {
    // Settings screens that a desktop does not have.
  }
}

// One known coordinate is not enough: a country with a latitude but no longitude gives none.
std::optional<std::pair<double, double>> coordinatesOf(const Country& country) {
  if (!country.latitude || !country.longitude) return std::nullopt;
  return std::make_pair(*country.latitude, *country.longitude);
}

}  // namespace

QCoro::Task<std::optional<bool>> DisableBatteryOptimization::showDisableAllOptimizationsSettings(
    Context& ctx) {
  // Coroutine rule: see the README, "Developers".
  auto asking =
      invokeMethodValue(conf::channel(ctx), messaging::tunnel_contract::kDisableAllOptimizations);
  const EncodableValue answer = co_await std::move(asking);
  const auto* flag = answer.As<bool>();
  // None tells an answer without a boolean apart from an explicit false.
  co_return flag ? std::optional<bool>(*flag) : std::nullopt;
}

QCoro::Task<bool> GpsSpoofing::isMockAppSelected(Context& ctx) {
  return booleanOrFalse(ctx, "gpsIsMockAppSelected");
}

QCoro::Task<bool> GpsSpoofing::isDevModeOn(Context& ctx) {
  return booleanOrFalse(ctx, "gpsIsDevModeOn");
}

QCoro::Task<bool> GpsSpoofing::startForService(Context& ctx, VpnService server) {
  // Looked up before the first suspension, and a missing country or coordinate ends the call here.
  const auto coordinates = coordinatesFor(ctx, server);
  if (!coordinates) co_return false;
  messaging::EncodableList arguments{SharedStore::formatDouble(coordinates->first),
                                     SharedStore::formatDouble(coordinates->second)};
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<bool> starting = booleanOrFalse(ctx, "gpsStart", std::move(arguments));
  co_return co_await std::move(starting);
}

std::optional<std::pair<double, double>> GpsSpoofing::coordinatesFor(Context& ctx,
                                                                     const VpnService& server) {
  const std::string code =
      QString::fromStdString(trimmed(server.code.value_or(""))).toUpper().toStdString();
  auto& countries = ctx.get<Countries>();
  const Country* found = nullptr;
  // byCode reports an unknown code by throwing. Catching it here lets the three-letter lookup
  // below have its turn.
  try {
    found = &countries.byCode(code);
  } catch (const NoSuchCountry&) {
    found = nullptr;
  }
  // When byCode finds nothing for "DEU", its three letters lead to the alpha-3 lookup. A
  // two-letter code found without a latitude keeps its country, and coordinatesOf then gives none.
  if ((!found || !found->latitude) && code.size() == 3) found = &countries.byAlpha3Code(code);
  return found ? coordinatesOf(*found) : std::nullopt;
}

QCoro::Task<> GpsSpoofing::openDevSettings(Context& ctx) {
  return swallowed(ctx, "gpsOpenDevSettings");
}

QCoro::Task<> GpsSpoofing::openSettings(Context& ctx) { return swallowed(ctx, "gpsOpenSettings"); }

}  // namespace app
