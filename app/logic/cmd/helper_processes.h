#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The image name of the helper tunnel program that an in-process engine of another system
// starts; only its leftovers are cleaned up here.
inline constexpr char kHelperTunnelName[] = "hev-socks5-tunnel";

// The process ids of tasklist's lines that name the helper in any case: the digits after the
// image name and its blanks, followed by a blank. Lines of another shape are skipped.
QStringList helperProcessIds(const QString& tasklistOutput);

}  // namespace app
