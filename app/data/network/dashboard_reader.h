#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <string>
#include <string_view>

#include "app/data/models/login_rp.h"
#include "app/data/models/model_reading.h"
#include "app/data/network/payload_codec.h"
#include "app/data/network/read_stop.h"

namespace app {

class Context;

// The result of a 2xx answer to sign-in or to the dashboard: its body's member "data" decoded
// (payload_codec) and read into the dashboard. Pure: what the read asks of the process is noted
// in `reading`. A body, payload or dashboard that cannot be read gives a generic failure; a
// payload whose text passes the dashboard's bound gives a failure whose message is the key
// kAnswerTooLarge. A read that `stop` finds stale between its steps ends as a generic failure.
// Any thread.
// Each dashboard read carries the digest of the compressed payload it was read from, its gzip
// bytes (gzipDigest, LoginRp::answerDigest); when that digest is `heldDigest`, the payload is the
// held dashboard's own and is neither inflated nor read again: the result says so
// (LoginRp::sameAsHeld) and holds no dashboard. The same text compressed otherwise is read in full.
LoginRp decodeDashboardAnswer(const QByteArray& body, const PayloadKey& key, ModelReading& reading,
                              const ReadStop& stop = {}, std::string_view heldDigest = {});

// The translation key of an answer larger than its bound.
inline constexpr const char* kAnswerTooLarge = "answerTooLarge";

// The same on the Context's Worker, the lane of the dashboard and its store (never behind other
// answers, see AnswerWorker): the UI thread keeps running meanwhile, and what the read noted
// (the process-wide values, the app name and traffic interval writes, the image pre-cache, the
// crash reporter's user) is made on the awaiting thread once it is done (applyReadEffects),
// unless the read went stale meanwhile. The body is freed on the worker.
QCoro::Task<LoginRp> readDashboardAnswer(Context& ctx, QByteArray body, ReadStop stop = {},
                                         std::string heldDigest = {});

}  // namespace app
