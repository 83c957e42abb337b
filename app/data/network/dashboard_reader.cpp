/*
 * Turns the body of a sign-in or dashboard answer into a LoginRp. The text member "data" is
 * decoded to gzip bytes, whose digest decides whether they are inflated, parsed and read at all.
 * readDashboardAnswer fetches the key, runs that chain on the Worker and comes back to the
 * awaiting thread, where the noted effects are applied. The worker's part does not touch the
 * Context, and staleness is tested between the costly steps and once more before the effects.
 */
#include "app/data/network/dashboard_reader.h"

#include <memory>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/util_services.h"
#include "app/core/utils/worker.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/read_effects.h"

namespace app {

namespace {

LoginRp failure() {
  LoginRp result;
  result.error = true;
  return result;
}

// The body's member "data" when the body is a JSON object and the member a text.
std::optional<std::string> dataMember(const QByteArray& body) {
  json::FastDocument document;
  if (!document.parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))))
    return std::nullopt;
  // With a simdjson root the members are walked directly; without one the same lookup runs on the
  // document's ordered Json form.
  if (const auto root = document.root()) {
    if (!root->is_object()) return std::nullopt;
    std::optional<std::string_view> data;
    const simdjson::dom::object members = root->get_object().value_unsafe();
    for (const auto member : members) {
      if (member.key == "data")  // the last one wins, as nlohmann keeps it
        data = member.value.is_string() ? std::optional(member.value.get_string().value_unsafe())
                                        : std::nullopt;
    }
    // Also empty when a later duplicate is not a text: a body with "data" as "a" and then as 1
    // gives nothing, not "a".
    if (!data) return std::nullopt;
    // Copied, because the view points into the document, which ends with this function.
    return std::string(*data);
  }
  const Json object = document.ordered();
  const auto data = object.is_object() ? object.find("data") : object.end();
  if (data == object.end() || !data->is_string()) return std::nullopt;
  return data->get<std::string>();
}

}  // namespace

LoginRp decodeDashboardAnswer(const QByteArray& body, const PayloadKey& key, ModelReading& reading,
                              const ReadStop& stop, std::string_view heldDigest) {
  try {
    std::optional<QByteArray> zipped;
    {
      // The inner block frees the encoded text as soon as the gzip bytes are out, before the
      // larger inflated text is made.
      const std::optional<std::string> data = dataMember(body);
      if (!data || stop.stale()) return failure();
      zipped = decodePayloadGzip(*data, key);
    }
    if (!zipped || stop.stale()) return failure();
    // Told before inflating: the held dashboard's answer is neither inflated nor parsed again.
    const std::string digest = gzipDigest(*zipped);
    // An empty held digest means there is nothing to compare with, so the payload is read in full.
    if (!heldDigest.empty() && digest == heldDigest) {
      LoginRp same;
      same.error = false;
      same.message = "";
      same.answerDigest = digest;
      same.sameAsHeld = true;
      return same;
    }
    bool overBound = false;
    std::optional<QByteArray> text = inflatePayloadGzip(*zipped, &overBound);
    // The compressed bytes are no longer needed, and dropping them keeps them from sitting beside
    // the parsed document.
    zipped.reset();
    if (overBound) {
      LoginRp tooLarge = failure();
      tooLarge.message = kAnswerTooLarge;
      return tooLarge;
    }
    if (!text || stop.stale()) return failure();
    // simdjson may read past the end of its input, so the text counts as padded only if its
    // allocation has the room: 1000 bytes need a capacity of at least 1000 plus SIMDJSON_PADDING.
    const bool padded =
        text->capacity() - text->size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    json::FastDocument document;
    if (!document.parse(std::string_view(text->constData(), static_cast<std::size_t>(text->size())),
                        padded))
      return failure();
    text.reset();  // the document holds what it needs
    if (stop.stale()) return failure();
    if (const auto root = document.root();
        root ? !root->is_object() : !document.ordered().is_object())
      return failure();
    LoginRp result;
    result.error = false;
    result.message = "";
    // The token comes through the callback while the data is read. If the read throws, this result
    // is lost, but what was noted in `reading` stays with the caller.
    result.data = Data::fromDocument(document, reading,
                                     [&result](const std::string& token) { result.token = token; });
    result.answerDigest = digest;
    return result;
  } catch (const std::exception&) {
    return failure();
  }
}

QCoro::Task<LoginRp> readDashboardAnswer(Context& ctx, QByteArray body, ReadStop stop,
                                         std::string heldDigest) {
  PayloadKey key;
  // The key is taken on the calling thread, since the work handed to the Worker captures values
  // and no Context.
  try {
    key = ctx.get<PayloadKeySource>().current();
  } catch (const std::exception&) {
    co_return failure();
  }
  // Brings the answer and the noted effects back from the worker together.
  struct Read {
    LoginRp answer;
    ReadEffects effects;
  };
  // Coroutine rule: see the README, "Developers".
  std::function<Read()> work = [reading = modelReading(ctx), key, body = std::move(body), stop,
                                heldDigest = std::move(heldDigest)]() mutable {
    Read read{decodeDashboardAnswer(body, key, reading, stop, heldDigest), {}};
    body = QByteArray();
    read.effects = std::move(reading.effects);
    return read;
  };
  QCoro::Task<Read> decoding = ctx.get<Worker>().run<Read>(std::move(work));
  Read read = co_await std::move(decoding);
  // Stale: its session ended or a newer read replaced it, so nothing it noted is made.
  if (stop.stale()) co_return failure();
  // What the read noted, also when it failed part way, made here on the awaiting thread.
  applyReadEffects(ctx, read.effects);
  // The worker can only leave the translation key as a marker; the text is looked up here, where
  // the Context is at hand.
  if (read.answer.message && *read.answer.message == kAnswerTooLarge)
    read.answer.message = ctx.get<UtilServices>().translate(kAnswerTooLarge);
  // A member is not moved implicitly on return, so without the move the whole dashboard would be
  // copied.
  co_return std::move(read.answer);
}

}  // namespace app
