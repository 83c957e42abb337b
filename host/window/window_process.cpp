/*
 * Holds the parts of the window process that need no window of their own: argument conversion,
 * plugin registration, the screen size channel and DPI scaling. What depends on the platform comes
 * in as functions, such as the two in ScreenSizeSource, so the logic here calls no system API
 * directly.
 */
#include "host/window/window_process.h"

#include <iostream>

#include "host/text.h"

namespace host {

std::vector<std::string> CommandLineArgumentsUtf8(const std::vector<std::u16string>& arguments) {
  std::vector<std::string> out;
  out.reserve(arguments.size());
  // One output for each input, in order, so positions hold even where a conversion gives an empty
  // text.
  for (const auto& argument : arguments) out.push_back(Utf16ToUtf8(argument.c_str()));
  return out;
}

const std::vector<std::string>& PlatformPluginNames() {
  static const std::vector<std::string> names = {
      "connectivity",
      "firebase_core",
      "native_message_box",
      "runtime_check",
      "vector_animation",
      "screen_information",
      "tray",
      "url_launcher",
      "window_manager",
      "single_instance",
  };
  return names;
}

void RegisterPlatformPlugins(
    messaging::PluginRegistry& registry,
    const std::function<PluginRegistration(const std::string& name)>& registration_of) {
  for (const auto& name : PlatformPluginNames()) {
    messaging::PluginRegistrar* registrar = registry.GetRegistrarForPlugin(name);
    if (!registration_of) continue;
    // An empty function for one name skips only that plugin; the loop goes on.
    if (auto registration = registration_of(name)) registration(*registrar);
  }
}

void HandleScreenChannelCall(const messaging::MethodCall& call,
                             std::unique_ptr<messaging::MethodResult> result,
                             const ScreenSizeSource& source, std::ostream& out, std::ostream& err) {
  if (call.method != "screen_size") {
    result->NotImplemented();
    return;
  }
  // These stay in use when either function is unset or the read fails, so the caller still gets a
  // success answer.
  int width = 400;
  int height = 760;
  if (!source.has_desktop_window || !source.has_desktop_window()) {
    err << "GetDesktopWindow returned nullptr, using default screen size." << std::endl;
  } else if (auto rect = source.rect ? source.rect() : std::nullopt) {
    // The edges serve as the size, measured from 0,0: right 1920 and bottom 1080 answer
    // "1920,1080".
    width = rect->right;
    height = rect->bottom;
  } else {
    err << "GetWindowRect failed, using default screen size." << std::endl;
  }
  const std::string text = std::to_string(width) + "," + std::to_string(height);
  out << "Screen size: " << text << std::endl;
  result->Success(messaging::EncodableValue(text));
}

std::unique_ptr<messaging::MethodChannel> RegisterScreenChannel(
    messaging::BinaryMessenger& messenger, ScreenSizeSource source) {
  auto channel = std::make_unique<messaging::MethodChannel>(messenger, kScreenChannelName);
  channel->SetMethodCallHandler(
      [source = std::move(source)](const messaging::MethodCall& call,
                                   std::unique_ptr<messaging::MethodResult> result) {
        HandleScreenChannelCall(call, std::move(result), source, std::cout, std::cerr);
      });
  return channel;
}

PixelRect ScaleWindowRect(int x, int y, int width, int height, unsigned dpi) {
  const double scale = static_cast<double>(dpi) / 96.0;
  // The cast drops the fraction: at 120 DPI the scale is 1.25, so 10 becomes 12 and 690 becomes
  // 862.
  auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
  return PixelRect{scaled(x), scaled(y), scaled(width), scaled(height)};
}

}  // namespace host
