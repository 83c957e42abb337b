/*
 * Runs the tunnel inside the service process: it checks the config path, reads and destroys the
 * config file, and hands the text to tunnel.dll, whose call blocks until the tunnel ends. Order
 * matters here. No file is opened, logged to or deleted before the path has passed both checks,
 * and the library is loaded only once the text has the expected beginning. The text lives first in
 * a UTF-8 string and then in a UTF-16 one, and each is wiped when it has served.
 */
#include "host/awg/tunnel_service_mode.h"

#include "host/awg/awg_service.h"
#include "host/executable_path.h"
#include "host/native_log.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/secure_wipe.h"
#include "host/text.h"
#include "host/tunnel_adapter_name.h"

namespace host {
namespace {

constexpr std::string_view kSectionHeader = "[Interface]";
// The export's own declaration: zero-ended UTF-16 configuration and tunnel name, a one-byte
// boolean back.
using WireGuardTunnelServiceFn = unsigned char (*)(const char16_t* config, const char16_t* name);

// Folds the ASCII letters only; other characters have to match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EndsWithFolded(const std::u16string& text, std::u16string_view tail) {
  // Without this check the index below would wrap around for a text shorter than the tail.
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (Lower(text[text.size() - tail.size() + i]) != Lower(tail[i])) return false;
  return true;
}

}  // namespace

std::optional<std::u16string> FindTunnelServiceArgument(
    const std::vector<std::u16string>& arguments) {
  // Writing the bound as i + 1 keeps it right for an empty list, where size() - 1 would wrap. A
  // switch in last place has no path behind it and is passed over.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == kTunnelServiceSwitch) return arguments[i + 1];
  return std::nullopt;
}

bool IsOwnTunnelConfigPath(const std::u16string& path) {
  const bool drive_absolute =
      path.size() >= 3 &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
      path[1] == u':' && path[2] == u'\\';
  if (!drive_absolute) return false;
  // The search starts at 2 to skip the drive's own colon; a later one would name an alternate data
  // stream. Forward slashes are refused because Windows takes them as separators, which the
  // component loop below does not split at. The explicit length 3 keeps the zero character in the
  // set.
  if (path.find_first_of(std::u16string_view(u"/:\0", 3), 2) != std::u16string::npos) return false;
  if (!EndsWithFolded(path, std::u16string(kProtectedFolderName) + kTunnelConfigFile)) return false;
  // No ".." component anywhere.
  std::size_t start = 3;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    // Whole components are compared: C:\a\..\b is refused at its second component, while a name
    // such as a..b passes.
    if (path.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool IsProtectedTunnelConfigPath(platform::Platform& platform, const std::u16string& path) {
  const auto folder = ProtectedDataFolderPath(platform);
  if (!folder) return false;
  const std::u16string expected = *folder + kTunnelConfigFile;
  // With equal lengths the tail comparison covers the whole path, so this is a full comparison
  // that ignores ASCII letter case.
  return path.size() == expected.size() && EndsWithFolded(path, expected);
}

ConsumedConfig ConsumeTunnelConfig(platform::Platform& platform, const std::u16string& path,
                                   std::string* text) {
  // The checks, the read, the zeroing and the deletion all use this one handle, so they all
  // concern the same file even if the path changes meaning meanwhile. `text` must not be null.
  platform::Platform::FileHandle file = platform.ExclusiveFileOpen(path);
  if (!file) return ConsumedConfig::kNotRead;
  // A hard link or a file another user made or may write: running it, or writing zeros through
  // it, would act for that user as LocalSystem.
  if (!platform.ExclusiveFileIsAdminOnly(file)) {
    platform.ExclusiveFileClose(file);
    return ConsumedConfig::kNotOurs;
  }
  const auto size = platform.ExclusiveFileSize(file);
  if (!size || *size == 0 || *size > kMaxTunnelConfigBytes) {
    platform.ExclusiveFileClose(file);
    return ConsumedConfig::kNotRead;
  }
  std::string content(static_cast<std::size_t>(*size), '\0');
  const auto read = platform.ExclusiveFileRead(file, content.data(), content.size());
  // A short read counts as a failure, but the file is still zeroed and deleted below, so the
  // configuration does not stay on disk.
  const bool good = read && *read == content.size();
  platform.ExclusiveFileZero(file, *size);
  // Through the handle: the folder's path may lead elsewhere by now.
  platform.ExclusiveFileDelete(file);
  platform.ExclusiveFileClose(file);
  if (!good) {
    SecureWipe(content);
    return ConsumedConfig::kNotRead;
  }
  // Wipes whatever the caller's string held before the move replaces it.
  SecureWipe(*text);
  *text = std::move(content);
  return ConsumedConfig::kRead;
}

void ServiceLog::Write(std::string_view message) {
  // Until SetFile has given a path, a message goes nowhere, not even to the debugger.
  if (file_.empty()) return;
  std::string line = FormatLogTimestamp(platform_.Now());
  line.append(" [orvanta/awg] ").append(message).push_back('\n');
  platform_.AppendTextToFile(file_, line);
  platform_.DebugOutput(message);
}

int RunTunnelServiceMode(platform::Platform& platform, const std::u16string& config_path) {
  // The service runs as LocalSystem: a path of any other form, or outside the protected
  // folder, is not ours to read, delete or log beside.
  if (!IsOwnTunnelConfigPath(config_path) || !IsProtectedTunnelConfigPath(platform, config_path)) {
    platform.DebugOutput("FATAL: the tunnel config path is not the program's own");
    return 1;
  }
  ServiceLog log(platform);
  log.SetFile(DirectoryOf(config_path) + kServiceLogFile);
  log.Write("tunnel service starting");

  std::string text;
  switch (ConsumeTunnelConfig(platform, config_path, &text)) {
    case ConsumedConfig::kRead:
      break;
    case ConsumedConfig::kNotRead:
      log.Write("FATAL: could not read the tunnel config");
      return 1;
    case ConsumedConfig::kNotOurs:
      log.Write("FATAL: the tunnel config is not a file only the Administrators can write");
      return 1;
  }
  // Wipes the text on each return from here on, whichever check fails. The explicit wipe further
  // down comes earlier still, before the long call.
  struct WipeText {
    std::string& text;
    ~WipeText() { SecureWipe(text); }
  } wipe_text{text};
  // The header must be the very first bytes; a leading blank or a byte order mark fails the check.
  if (text.size() < kSectionHeader.size() ||
      text.compare(0, kSectionHeader.size(), kSectionHeader) != 0) {
    log.Write("FATAL: config does not start with [Interface]");
    return 1;
  }
  // Only the size is logged, because the text itself holds the tunnel's keys.
  log.Write("config read, " + std::to_string(text.size()) + " bytes");

  const std::u16string folder = ExecutableDirectory(platform);
  if (folder.empty()) {
    log.Write("FATAL: could not resolve the executable directory");
    return 1;
  }
  // The full path makes Windows load the library from the program's own folder instead of
  // searching for it by name.
  const auto library = platform.LoadDynamicLibrary(folder + u"\\tunnel.dll");
  if (!library) {
    log.Write("FATAL: could not load tunnel.dll, error " + std::to_string(platform.LastError()));
    return 1;
  }
  const auto service = reinterpret_cast<WireGuardTunnelServiceFn>(
      platform.DynamicLibraryExport(library, "WireGuardTunnelService"));
  if (!service) {
    log.Write("FATAL: tunnel.dll has no WireGuardTunnelService export");
    return 1;
  }

  std::u16string wide = Utf8ToUtf16(text);
  // The call below lasts as long as the tunnel, so the UTF-8 copy is wiped now and not at the
  // return.
  SecureWipe(text);
  log.Write("calling WireGuardTunnelService (blocks for the tunnel's lifetime)");
  // The temporary holding the adapter name lives until the whole expression ends, so its pointer
  // stays valid during the blocking call.
  const bool ok = service(wide.c_str(), Utf8ToUtf16(kTunnelAdapterAlias).c_str()) != 0;
  // Comes before the result is looked at, so the UTF-16 copy is wiped after a refusal too.
  SecureWipe(wide);
  if (!ok) {
    log.Write("FATAL: WireGuardTunnelService REFUSED the config");
    return 1;
  }
  log.Write("WireGuardTunnelService returned OK (tunnel ended)");
  return 0;
}

}  // namespace host
