#pragma once

#include <QtGlobal>
#include <cstddef>

#include "app/data/storage/dashboard_bound.h"

namespace app::answer_bounds {

// The largest answer of each kind the client reads. An answer whose announced length or
// received bytes pass its bound is cut off while it streams, and the user is told
// ("answerTooLarge"). Each is far above a real answer of its kind and far below what would hold
// the window or the worker for long.

// The notification list: a few thousand notices of a few hundred bytes each.
inline constexpr qint64 kNotificationListBytes = 4ll * 1024 * 1024;
// The emergency Xray configuration (Base64 of one JSON configuration of a few kilobytes).
inline constexpr qint64 kEmergencyConfigBytes = 1ll * 1024 * 1024;
// The API host name of the configuration host.
inline constexpr qint64 kRemoteHostBytes = 4ll * 1024;
// The plain answers: messages, the update check, the device list of a 403.
inline constexpr qint64 kSmallAnswerBytes = 1ll * 1024 * 1024;

// The dashboard's JSON text, once decrypted and unzipped: the largest one the store can keep
// and read back (dashboard_bound.h), so that every dashboard the client accepts can be cached.
inline constexpr std::size_t kDashboardTextBytes = dashboard_bound::kAcceptedTextBytes;
// Its answer body: the text's gzip at worst as large as the text, Base64 twice (4/3 each) and
// one AES block, inside {"data":"..."}.
inline constexpr qint64 kDashboardBodyBytes =
    static_cast<qint64>(kDashboardTextBytes / 9 * 16) + 64 * 1024;

}  // namespace app::answer_bounds
