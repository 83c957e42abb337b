/*
 * Gives the entries of the settings store their names as compile-time constants, so that a reader
 * and a writer of the same entry share one spelling. The texts are distinct, and a new one must be
 * too, or two settings would overwrite each other. Changing a text leaves a value saved under the
 * former one unfound.
 */
#pragma once

#include <string_view>

// The keys of the settings store.
namespace app::storage_keys {

// The endings are not uniform: tokenKey ends in Key while selectedVpnService does not. A key's
// text can't be worked out from the constant's name, so use the constant.
inline constexpr std::string_view kToken = "tokenKey";
inline constexpr std::string_view kLoginRp = "loginRpKey";
inline constexpr std::string_view kSelectedVpnService = "selectedVpnService";
inline constexpr std::string_view kSelectedProtocol = "selectedProtocol";
inline constexpr std::string_view kInternetProviderType = "internetProviderTypeKey";
inline constexpr std::string_view kWarpIdentity = "warpIdentityKey";
// The colour set under its own key is the model kept as plain JSON text, where the other models
// are encrypted.
inline constexpr std::string_view kAppColors = "appColorsKey";
inline constexpr std::string_view kAppTheme = "appTheme";
inline constexpr std::string_view kAppName = "appNameKey";
inline constexpr std::string_view kAppDescription = "appDescriptionKey";
// Names the entry that holds a version; the version text to compare with is kCurrentCacheVersion,
// at the end.
inline constexpr std::string_view kCacheVersion = "cacheVersionKey";
inline constexpr std::string_view kCurrentLanguage = "currentLanguage";
inline constexpr std::string_view kSelectedDns = "selectedDnsKey";
inline constexpr std::string_view kShareVpn = "shareVpnKey";
inline constexpr std::string_view kInterfaceAdapter = "interfaceAdapterKey";
inline constexpr std::string_view kDomainRoutingMode = "domainRoutingModeKey";
inline constexpr std::string_view kDirectDomain = "directDomainKey";
inline constexpr std::string_view kSplitTunnelMode = "splitTunnelModeKey";
inline constexpr std::string_view kDirectSelectedApp = "directSelectedAppKey";
inline constexpr std::string_view kSplitRoutingMode = "splitRoutingModeKey";
inline constexpr std::string_view kShowSystemApps = "showSystemAppsKey";
inline constexpr std::string_view kGpsSpoofing = "gpsSpoofingKey";
// Differs from the following key only by the word Balancer, so take care which of the two is
// meant.
inline constexpr std::string_view kIsCurrentConfigFastest = "isCurrentConfigFastestKey";
inline constexpr std::string_view kIsCurrentConfigFastestBalancer =
    "isCurrentConfigFastestBalancerKey";
inline constexpr std::string_view kIsExpire = "isExpire";
inline constexpr std::string_view kVpnStartTime = "vpnStartTime";
// Up and down are separate entries, so one can be written without the other.
inline constexpr std::string_view kUsageTrafficUp = "usageTrafficUp";
inline constexpr std::string_view kUsageTrafficDown = "usageTrafficDown";
inline constexpr std::string_view kProxyTrafficLastSyncTime = "proxyTrafficLastSyncTime";
inline constexpr std::string_view kSendTrafficTime = "sendTrafficTime";
inline constexpr std::string_view kLastUpdateServers = "lastUpdateServersKey";
inline constexpr std::string_view kRemoteBaseUrl = "remoteBaseUrl";
inline constexpr std::string_view kIsConnectToForceVpn = "isConnectToForceVpnKey";
inline constexpr std::string_view kIsConnectedNormalVpn = "isConnectedNormalVpnKey";
inline constexpr std::string_view kUuid = "uuidKey";
inline constexpr std::string_view kSelectedCountry = "selectedCountry";
inline constexpr std::string_view kReceivedNotification = "receivedNotificationKey";
inline constexpr std::string_view kUsername = "username";
inline constexpr std::string_view kPassword = "password";
inline constexpr std::string_view kAuthData = "authDataKey";

// The cache version that the application's stored data has.
inline constexpr std::string_view kCurrentCacheVersion = "2.4.0";

}  // namespace app::storage_keys
