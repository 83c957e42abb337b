#pragma once

#include <QDateTime>
#include <optional>
#include <string>

#include "app/core/utils/util_services.h"

namespace app {

// The age text at `now` of the last server-list refresh; none when it is less than 6 hours old.
std::optional<std::string> generateLastUpdateServersText(const std::optional<QDateTime>& lastUpdate,
                                                         const QDateTime& now,
                                                         const UtilServices& services);

}  // namespace app
