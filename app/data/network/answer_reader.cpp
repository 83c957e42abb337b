#include "app/data/network/answer_reader.h"

#include <functional>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/worker.h"
#include "app/data/models/app_update_rp.h"
#include "app/data/models/base_model.h"
#include "app/data/models/notification_list_rp.h"

namespace app {

namespace {

std::optional<Json> parseObject(const QByteArray& body) {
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
  if (message == object->end() || !message->is_string()) return std::nullopt;
  return message->get<std::string>();
}

template <class T>
QCoro::Task<T> readOffThread(Context& ctx, QByteArray body, T (*read)(const QByteArray&)) {
  // Coroutine rule: see the README, "Developers".
  std::function<T()> work = [body = std::move(body), read] { return read(body); };
  QCoro::Task<T> reading = ctx.get<Worker>().run<T>(std::move(work));
  co_return co_await std::move(reading);
}

template JustMessageRp readAnswerBody<JustMessageRp>(const QByteArray&);
template ChangePasswordRp readAnswerBody<ChangePasswordRp>(const QByteArray&);
template AppUpdateRp readAnswerBody<AppUpdateRp>(const QByteArray&);
template NotificationListRp readAnswerBody<NotificationListRp>(const QByteArray&);

template QCoro::Task<JustMessageRp> readOffThread(Context&, QByteArray,
                                                  JustMessageRp (*)(const QByteArray&));
template QCoro::Task<ChangePasswordRp> readOffThread(Context&, QByteArray,
                                                     ChangePasswordRp (*)(const QByteArray&));
template QCoro::Task<AppUpdateRp> readOffThread(Context&, QByteArray,
                                                AppUpdateRp (*)(const QByteArray&));
template QCoro::Task<NotificationListRp> readOffThread(Context&, QByteArray,
                                                       NotificationListRp (*)(const QByteArray&));
template QCoro::Task<std::optional<OverflowDevices>> readOffThread(
    Context&, QByteArray, std::optional<OverflowDevices> (*)(const QByteArray&));
template QCoro::Task<std::optional<std::string>> readOffThread(
    Context&, QByteArray, std::optional<std::string> (*)(const QByteArray&));

}  // namespace app
