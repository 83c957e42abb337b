#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <optional>
#include <string>

#include "app/data/models/user.h"

namespace app {

class Context;

// Reading of the backend's answers other than the dashboard (see dashboard_reader.h). Any
// thread; they touch nothing outside the body.

// The model of a 2xx answer: its body as a JSON object read into Rp::fromJson. A body of the
// wrong shape gives a generic failure (error set, no message, no code).
template <class Rp>
Rp readAnswerBody(const QByteArray& body);

// The device-limit list of a 403 answer; none when the body is not one.
std::optional<OverflowDevices> readOverflowDevices(const QByteArray& body);

// The text member "message" of a JSON object body.
std::optional<std::string> readMessageMember(const QByteArray& body);

// `read(body)` on the Context's Worker: an answer can be large (the notification list) or
// hostile, and the window keeps its frames while it is read.
template <class T>
QCoro::Task<T> readOffThread(Context& ctx, QByteArray body, T (*read)(const QByteArray&));

// The two together.
template <class Rp>
QCoro::Task<Rp> readAnswer(Context& ctx, QByteArray body) {
  return readOffThread<Rp>(ctx, std::move(body), &readAnswerBody<Rp>);
}

}  // namespace app
