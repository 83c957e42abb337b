#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>

#include "app/data/models/login_rp.h"
#include "app/data/models/model_reading.h"
#include "app/data/network/payload_codec.h"

namespace app {

class Context;

// The result of a 2xx answer to sign-in or to the dashboard: its body's member "data" decoded
// (payload_codec) and read into the dashboard. Pure: what the read asks of the process is noted
// in `reading`. A body, payload or dashboard that cannot be read gives a generic failure. Any
// thread.
LoginRp decodeDashboardAnswer(const QByteArray& body, const PayloadKey& key, ModelReading& reading);

// The same on the Context's Worker: the UI thread keeps running meanwhile, and what the read
// noted (the process-wide values, the app name and traffic interval writes, the image pre-cache,
// the crash reporter's user) is made on the awaiting thread once it is done (applyReadEffects).
QCoro::Task<LoginRp> readDashboardAnswer(Context& ctx, QByteArray body);

}  // namespace app
