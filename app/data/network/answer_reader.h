#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <optional>
#include <string>

#include "app/data/models/user.h"
#include "app/data/network/read_stop.h"

namespace app {

class Context;

// Reading of the backend's answers other than the dashboard (see dashboard_reader.h). Any
// thread; they touch nothing outside the body. A body is read as UTF-8 the way the dashboard's
// text is: each invalid sequence becomes U+FFFD (validUtf8), and the rest reads as it is.

// The model of a 2xx answer: its body as a JSON object read into Rp::fromJson. A body of the
// wrong shape gives a generic failure (error set, no message, no code).
template <class Rp>
Rp readAnswerBody(const QByteArray& body);

// The device-limit list of a 403 answer; none when the body is not one.
std::optional<OverflowDevices> readOverflowDevices(const QByteArray& body);

// The text member "message" of a JSON object body.
std::optional<std::string> readMessageMember(const QByteArray& body);

// `read(body)` on the AnswerWorker: an answer can be large (the notification list) or hostile,
// and the window keeps its frames while it is read. A read that `stop` finds stale before it
// begins is not made (none); the body is freed on the worker.
template <class T>
QCoro::Task<std::optional<T>> readOffThread(Context& ctx, QByteArray body,
                                            T (*read)(const QByteArray&), ReadStop stop = {});

// The two together; a stale read gives the generic failure.
template <class Rp>
QCoro::Task<Rp> readAnswer(Context& ctx, QByteArray body, ReadStop stop = {});

}  // namespace app
