/*
 * Covers the pieces around the application window: argument conversion from UTF-16, plugin
 * registration order, the screen-size method channel and DPI scaling. The channel cases send a
 * call from the application side of a message bridge, let the UI loop deliver it to the handler,
 * and collect the reply together with what the handler printed. The desktop itself is replaced by
 * small callables, so each fallback can be forced.
 */
#include "host/window/window_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>

#include "messaging/message_bridge.h"
#include "messaging/ui_event_loop.h"

namespace host {
namespace {

using namespace std::chrono_literals;

TEST(CommandLineArgumentsUtf8Test, ConvertsStrictly) {
  // 0xD800 is a high surrogate with no low one after it, so this argument has no UTF-8 form. It
  // becomes an empty string and is not dropped, which keeps the arguments behind it at their
  // positions.
  const std::u16string unpaired = {u'a', char16_t(0xD800), u'b'};
  const auto out = CommandLineArgumentsUtf8({u"--x", u"\u0641\u0627", unpaired, u""});
  EXPECT_EQ(out, (std::vector<std::string>{"--x", "\xD9\x81\xD8\xA7", "", ""}));
  EXPECT_TRUE(CommandLineArgumentsUtf8({}).empty());
}

TEST(PluginRegistrationTest, TenPluginsInTheirOrder) {
  messaging::UiEventLoop loop;
  messaging::MessageBridge bridge(loop.Poster());
  messaging::PluginRegistry registry(bridge.host());
  std::vector<std::string> registered;
  RegisterPlatformPlugins(registry, [&](const std::string& name) -> PluginRegistration {
    // The empty function still counts in the registry's order but runs nothing, which is why the
    // expected list of executed registrations is the full order without index 1.
    if (name == "firebase_core") return {};  // built in: nothing to hand over
    return [&registered](messaging::PluginRegistrar& r) { registered.push_back(r.name()); };
  });
  const std::vector<std::string> order = {
      "connectivity",   "firebase_core",    "native_message_box",
      "runtime_check",  "vector_animation", "screen_information",
      "tray",           "url_launcher",     "window_manager",
      "single_instance"};
  EXPECT_EQ(registry.order(), order);
  std::vector<std::string> withoutCore = order;
  withoutCore.erase(withoutCore.begin() + 1);
  EXPECT_EQ(registered, withoutCore);
}

// "orvanta/channeling" over the real messenger.
class ScreenChannelTest : public ::testing::Test {
 protected:
  messaging::MethodReply call(const ScreenSizeSource& source, const std::string& method,
                              std::string* out, std::string* err) {
    messaging::UiEventLoop loop;
    messaging::MessageBridge bridge(loop.Poster());
    std::ostringstream o, e;
    messaging::MethodChannel host_side(bridge.host(), kScreenChannelName);
    host_side.SetMethodCallHandler(
        [&](const messaging::MethodCall& c, std::unique_ptr<messaging::MethodResult> r) {
          HandleScreenChannelCall(c, std::move(r), source, o, e);
        });
    messaging::MethodChannel app_side(bridge.app(), kScreenChannelName);
    std::optional<messaging::MethodReply> reply;
    // The reply comes back through the loop, so nothing is set until RunUntil pumps it. If ten
    // seconds pass without one, the caller gets a "timeout" error and not an empty optional.
    app_side.InvokeMethod(method, {}, [&](messaging::MethodReply r) { reply = std::move(r); });
    loop.RunUntil([&] { return reply.has_value(); }, 10s);
    *out = o.str();
    *err = e.str();
    return reply.value_or(messaging::MethodError{"timeout", "", {}});
  }
};

TEST_F(ScreenChannelTest, AnswersTheDesktopSizeOrTheDefault) {
  struct Case {
    const char* name;
    ScreenSizeSource source;
    std::string text;
    std::string err;
  };
  // The second source is left empty when there is no desktop window, so the handler must not call
  // it in that case.
  const std::vector<Case> cases = {
      {"full HD",
       {[] { return true; },
        [] {
          return std::optional<DesktopRect>({1920, 1080});
        }},
       "1920,1080",
       ""},
      {"no desktop window",
       {[] { return false; }, {}},
       "400,760",
       "GetDesktopWindow returned nullptr, using default screen size.\n"},
      {"unreadable rectangle",
       {[] { return true; }, [] { return std::optional<DesktopRect>(); }},
       "400,760",
       "GetWindowRect failed, using default screen size.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    const auto reply = call(c.source, "screen_size", &out, &err);
    const auto* value = std::get_if<messaging::EncodableValue>(&reply);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::get<std::string>(*value), c.text);
    EXPECT_EQ(out, "Screen size: " + c.text + "\n");
    EXPECT_EQ(err, c.err);
  }
  std::string out, err;
  // Method names must match exactly: "screenSize" is not "screen_size" and is answered as not
  // implemented.
  EXPECT_TRUE(std::holds_alternative<messaging::NotImplementedReply>(
      call(cases[0].source, "screenSize", &out, &err)));
}

TEST(DpiScalingTest, OriginAndSizeTimesTheMonitorScaleTruncated) {
  struct Case {
    unsigned dpi;
    PixelRect rect;
  };
  // The scale is dpi / 96. At 144 it is 1.5, so 10 becomes 15, 360 becomes 540 and 690 becomes
  // 1035. The origin is scaled along with the size.
  const std::vector<Case> cases = {
      {96, {10, 10, 360, 690}},   {120, {12, 12, 450, 862}},  // 862.5 truncated
      {144, {15, 15, 540, 1035}}, {192, {20, 20, 720, 1380}},
      {168, {17, 17, 630, 1207}},  // 17.5 and 1207.5 truncated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleWindowRect(kWindowOriginX, kWindowOriginY, kWindowWidth, kWindowHeight, c.dpi),
              c.rect)
        << c.dpi;
  }
}

}  // namespace
}  // namespace host
