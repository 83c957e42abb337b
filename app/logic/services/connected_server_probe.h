#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <functional>
#include <memory>

namespace app {

class HttpTransport;

// The delay through the tunnel: one untimed GET to warm the connection, then up to two timed
// GETs (the second only while still connected), keeping the smaller time. Any status below 500
// is an answer. Gives the time in milliseconds (at least 1), -1 when a GET failed while still
// connected, -2 when no longer connected. Connect and receive time-outs are 5 s each.
QCoro::Task<int> probeConnectedDelay(std::shared_ptr<HttpTransport> transport, QUrl url,
                                     std::function<bool()> stillConnected,
                                     std::function<qint64()> monotonicMs);

}  // namespace app
