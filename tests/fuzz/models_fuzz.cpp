// The document readers: a sign-in or dashboard answer and a notification list from any text,
// and the copy and dump that storing a document makes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/data/models/login_rp.h"
#include "app/data/models/notification_list_rp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::DashboardValues values;
  app::NoDashboardHooks hooks;
  app::NoCrashReporterUser crash;
  app::ModelEnv env{values, hooks, crash};
  try {
    const app::Json document = app::json::parse(text);
    // What storing a read dashboard does with it.
    const app::Json copy = document;
    app::json::dump(copy);
    try {
      app::LoginRp::fromJson(document, env);
    } catch (const std::runtime_error&) {
    }
    try {
      app::NotificationListRp::fromJson(document);
    } catch (const std::runtime_error&) {
    }
  } catch (const app::JsonFormatError&) {
  }
  return 0;
}
