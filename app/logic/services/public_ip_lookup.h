#pragma once

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class HttpTransport;

// 1 to 45 characters, each a hex digit, ':' or '.', with at least one '.' or ':'.
bool _looksLikeIp(std::string_view text);

// Asks every service at once; the first answer whose trimmed text looks like an address wins
// and the requests still open are cancelled. None when every request ended without one.
// Connect and receive time-outs are 4 s each.
QCoro::Task<std::optional<std::string>> racePublicIp(std::shared_ptr<HttpTransport> transport,
                                                     std::vector<QUrl> services);

}  // namespace app
