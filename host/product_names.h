#pragma once

// The names the program gives its folders, files and window on Windows. The window process, the
// tunnel service and the start-up cleanup find each other's files by them.
namespace host {

// The user's own folder under the user's local application data, as a path's tail: the elevated
// side only makes it for the user and never puts a file of its own in.
inline constexpr char16_t kDataFolderName[] = u"\\Orvanta";

// The protected folder, as a path's tail under the program's own folder, which only the
// Administrators may create in (the program is installed so). Only SYSTEM and the Administrators
// may write to it: every file the elevated side writes for an engine or the tunnel service,
// reads back or deletes lies there. No user can make, or hold open, anything at its name
// beforehand, as one could under the machine's program data.
inline constexpr char16_t kProtectedFolderName[] = u"\\protected";

// Files in the protected folder, as a path's tail.
// The configuration of whichever engine runs (AmneziaWG, Xray or OpenVPN).
inline constexpr char16_t kTunnelConfigFile[] = u"\\tunnel.conf";
// The password of openvpn.exe's management interface.
inline constexpr char16_t kManagementPasswordFile[] = u"\\tunnel.conf.management";
// ck-client.exe's JSON configuration.
inline constexpr char16_t kCloakConfigFile[] = u"\\tunnel.conf.cloak.json";
// openvpn.exe's own log.
inline constexpr char16_t kOpenVpnLogFile[] = u"\\openvpn.log";
// The tunnel service's log, beside the configuration it consumes.
inline constexpr char16_t kServiceLogFile[] = u"\\awg.log";
// A delay test's Xray configuration: this, the process id, "-", a counter and ".json".
inline constexpr char16_t kPingConfigPrefix[] = u"\\orvanta-ping-";

// The main window's title, by which a second start finds the first one's window.
inline constexpr const char* kWindowTitle = "Orvanta";
inline constexpr const wchar_t* kWindowTitleWide = L"Orvanta";

}  // namespace host
