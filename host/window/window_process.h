#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/product_names.h"
#include "messaging/binary_messenger.h"
#include "messaging/method_channel.h"
#include "messaging/method_result.h"
#include "messaging/plugin_registry.h"

// The window process's logic, written once for the Win32 window and the Qt window that plays
// its role elsewhere.
namespace host {

inline constexpr const char* kScreenChannelName = "orvanta/channeling";
// The window's place and size in 96-DPI units.
inline constexpr int kWindowOriginX = 10;
inline constexpr int kWindowOriginY = 10;
inline constexpr int kWindowWidth = 360;
inline constexpr int kWindowHeight = 690;

// Every argument after the program name, converted strictly: an argument that is not valid
// UTF-16 becomes an empty text.
std::vector<std::string> CommandLineArgumentsUtf8(const std::vector<std::u16string>& arguments);

// The desktop plugins, in the order the program registers them.
const std::vector<std::string>& PlatformPluginNames();

// Hands each plugin's registrar, in order, to its registration function. A plugin without a
// function here is reached by the application through its own facility; its registrar is still
// taken, so the order stays the engine's.
using PluginRegistration = std::function<void(messaging::PluginRegistrar&)>;
void RegisterPlatformPlugins(
    messaging::PluginRegistry& registry,
    const std::function<PluginRegistration(const std::string& name)>& registration_of = {});

// The desktop window's rectangle: its right and bottom edges. None when it cannot be read.
struct DesktopRect {
  int right = 0;
  int bottom = 0;
};
struct ScreenSizeSource {
  // False when there is no desktop window; then `rect` is not asked.
  std::function<bool()> has_desktop_window;
  std::function<std::optional<DesktopRect>()> rect;
};

// Handler of "orvanta/channeling": "screen_size" answers "width,height" of the desktop (400,760
// when it cannot be read); any other method is not implemented.
void HandleScreenChannelCall(const messaging::MethodCall& call,
                             std::unique_ptr<messaging::MethodResult> result,
                             const ScreenSizeSource& source, std::ostream& out, std::ostream& err);

// Installs the handler on the messenger; the channel lives as long as the returned object.
std::unique_ptr<messaging::MethodChannel> RegisterScreenChannel(
    messaging::BinaryMessenger& messenger, ScreenSizeSource source);

// A window's place and size in pixels for a monitor's DPI: each of x, y, width and height times
// DPI / 96, truncated toward zero.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};
PixelRect ScaleWindowRect(int x, int y, int width, int height, unsigned dpi);

}  // namespace host
