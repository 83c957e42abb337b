#pragma once

// The names the program gives its folder, files and window on Windows. The window process, the
// tunnel service and the start-up cleanup find each other's files by them.
namespace host {

// The program's folder, as a path's tail: under the user's local application data (the
// configuration files) and under the machine's program data (openvpn.exe's log).
inline constexpr char16_t kProductFolder[] = u"\\Orvanta";
// Files in it, as a path's tail.
inline constexpr char16_t kTunnelConfigFile[] = u"\\tunnel.conf";
inline constexpr char16_t kManagementPasswordFile[] = u"\\tunnel.conf.management";
inline constexpr char16_t kOpenVpnLogFile[] = u"\\openvpn.log";
inline constexpr char16_t kServiceLogFile[] = u"\\awg.log";

// The main window's title, by which a second start finds the first one's window.
inline constexpr const char* kWindowTitle = "Orvanta";
inline constexpr const wchar_t* kWindowTitleWide = L"Orvanta";

}  // namespace host
