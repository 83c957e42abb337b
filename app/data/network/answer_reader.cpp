/*
 * Turns the bytes of a backend answer into a model, a device-limit list or a message text, either
 * directly or on the worker. The direct readers share one parsing step that accepts only a JSON
 * object, and they report malformed input through their result instead of throwing. readOffThread
 * carries such a reader to the AnswerWorker and awaits it; readAnswer builds on that and turns a
 * missing result into a failure model.
 */
#include "app/data/network/answer_reader.h"

#include <functional>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/worker.h"
#include "app/data/models/app_update_rp.h"
#include "app/data/models/base_model.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/network/answer_worker.h"
#include "app/data/network/payload_codec.h"

namespace app {

namespace {

std::optional<Json> parseObject(const QByteArray& raw) {
  // Kept in a local because the view handed to the parser points into these bytes.
  const QByteArray body = validUtf8(raw);
  auto value =
      json::parseFast(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace

template <class Rp>
Rp readAnswerBody(const QByteArray& body) {
  const auto object = parseObject(body);
  try {
    // An exception from fromJson and a body that is no object end in the same failure below.
    if (object) return Rp::fromJson(*object);
  } catch (const std::exception&) {
  }
  Rp failure;
  failure.error = true;
  return failure;
}

std::optional<OverflowDevices> readOverflowDevices(const QByteArray& body) {
  const auto object = parseObject(body);
  if (!object) return std::nullopt;
  try {
    return OverflowDevices::fromJson(*object);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> readMessageMember(const QByteArray& body) {
  const auto object = parseObject(body);
  if (!object) return std::nullopt;
  const auto message = object->find("message");
  // A "message" that is null, a number or an object counts as none; it is not converted to text.
  if (message == object->end() || !message->is_string()) return std::nullopt;
  return message->get<std::string>();
}

template <class T>
QCoro::Task<std::optional<T>> readOffThread(Context& ctx, QByteArray body,
                                            T (*read)(const QByteArray&), ReadStop stop) {
  // Coroutine rule: see the README, "Developers".
  std::function<std::optional<T>()> work = [body = std::move(body), read,
                                            stop]() mutable -> std::optional<T> {
    std::optional<T> result;
    if (!stop.stale()) result = read(body);
    // Drops the lambda's hold on the bytes here on the worker, without waiting for the function
    // object to be destroyed. This is why the lambda is mutable.
    body = QByteArray();
    return result;
  };
  QCoro::Task<std::optional<T>> reading =
      ctx.get<AnswerWorker>().run<std::optional<T>>(std::move(work));
  std::optional<T> result = co_await std::move(reading);
  // The stop can go stale while the read runs or waits, so a finished result is dropped here as
  // well.
  if (stop.stale()) result.reset();
  co_return result;
}

template <class Rp>
QCoro::Task<Rp> readAnswer(Context& ctx, QByteArray body, ReadStop stop) {
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<std::optional<Rp>> reading =
      readOffThread<Rp>(ctx, std::move(body), &readAnswerBody<Rp>, std::move(stop));
  std::optional<Rp> result = co_await std::move(reading);
  // None means a stale read. From here on it looks like a malformed body; a caller that must tell
  // them apart can use readOffThread.
  if (result) co_return std::move(*result);
  Rp failure;
  failure.error = true;
  co_return failure;
}

// The template bodies live in this source file, so a new answer type needs its own instantiation
// of both readAnswerBody and readAnswer here, or its callers will not link.
template JustMessageRp readAnswerBody<JustMessageRp>(const QByteArray&);
template ChangePasswordRp readAnswerBody<ChangePasswordRp>(const QByteArray&);
template AppUpdateRp readAnswerBody<AppUpdateRp>(const QByteArray&);
template NotificationListRp readAnswerBody<NotificationListRp>(const QByteArray&);

template QCoro::Task<JustMessageRp> readAnswer(Context&, QByteArray, ReadStop);
template QCoro::Task<ChangePasswordRp> readAnswer(Context&, QByteArray, ReadStop);
template QCoro::Task<AppUpdateRp> readAnswer(Context&, QByteArray, ReadStop);
template QCoro::Task<NotificationListRp> readAnswer(Context&, QByteArray, ReadStop);
template QCoro::Task<std::optional<NotificationListRp>> readOffThread(
    Context&, QByteArray, NotificationListRp (*)(const QByteArray&), ReadStop);
// The outer optional tells whether the read was made and is still current, the inner one whether
// the body held a device list. The message reader below nests the same way.
template QCoro::Task<std::optional<std::optional<OverflowDevices>>> readOffThread(
    Context&, QByteArray, std::optional<OverflowDevices> (*)(const QByteArray&), ReadStop);
template QCoro::Task<std::optional<std::optional<std::string>>> readOffThread(
    Context&, QByteArray, std::optional<std::string> (*)(const QByteArray&), ReadStop);

}  // namespace app
