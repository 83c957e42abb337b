// The document readers: a sign-in or dashboard answer and a notification list from any text,
// and the copy and dump that storing a document makes. The fast read (simdjson's document) must
// accept exactly what the nlohmann read accepts and build the same models with the same
// failures; any difference stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/notification_list_rp.h"

namespace {

enum class Outcome { kRead, kTypeError, kFormatError, kOther };

// A model read once: how it ended, the model and its written form.
template <class Model>
struct Attempt {
  Outcome outcome = Outcome::kRead;
  std::optional<Model> model;
  std::string written;
};

template <class Read>
auto attempt(Read read) {
  Attempt<decltype(read())> out;
  try {
    out.model = read();
    out.written = app::json::dump(out.model->toJson());
  } catch (const app::JsonTypeError&) {
    out = {Outcome::kTypeError};
  } catch (const app::JsonFormatError&) {
    out = {Outcome::kFormatError};
  } catch (const std::runtime_error&) {
    out = {Outcome::kOther};
  }
  return out;
}

template <class Model>
bool sameWritten(const Attempt<Model>& a, const Attempt<Model>& b) {
  return a.outcome == b.outcome && a.written == b.written;
}

void same(bool same) {
  if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Set up once: the document's parser keeps its buffers from one input to the next.
  static app::json::FastDocument document;

  const auto ordered = app::json::parseBounded(text);
  same(document.parse(text) == ordered.has_value());
  const auto fast = app::json::parseFast(text);
  same(fast.has_value() == ordered.has_value());
  if (!ordered) return 0;
  same(fast->dump() == ordered->dump());
  if (const auto root = document.root()) same(app::json::dumpCompact(*root) == ordered->dump());

  // What storing a read dashboard does with it.
  const app::Json copy = *ordered;
  app::json::dump(copy);
  try {
    app::NotificationListRp::fromJson(*ordered);
  } catch (const std::runtime_error&) {
  }
  for (const bool usernameEmpty : {false, true}) {
    app::ModelReading slowEnv{.usernameEmpty = usernameEmpty};
    app::ModelReading fastEnv{.usernameEmpty = usernameEmpty};
    same(sameWritten(attempt([&] { return app::LoginRp::fromJson(*ordered, slowEnv); }),
                     attempt([&] { return app::LoginRp::fromDocument(document, fastEnv); })));
    // Each server list read once; also what is never written (a server's Xray texts, made
    // straight from the document) must be the same.
    const auto slowData = attempt([&] { return app::Data::fromJson(*ordered, slowEnv); });
    const auto fastData = attempt([&] { return app::Data::fromDocument(document, fastEnv); });
    same(sameWritten(slowData, fastData) && slowData.model == fastData.model);
    same(slowEnv.effects == fastEnv.effects);
  }
  return 0;
}
