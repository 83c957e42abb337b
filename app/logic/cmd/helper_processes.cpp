/*
 * Picks the helper's process ids out of tasklist's text, line by line.
 */
#include "app/logic/cmd/helper_processes.h"

#include <QRegularExpression>

namespace app {

QStringList helperProcessIds(const QString& tasklistOutput) {
  // For "hev-socks5-tunnel.exe  4321 Console" the captured group is 4321.
  static const QRegularExpression kProcessLine(QStringLiteral(R"(^\S+\s+(\d+)\s)"));
  QStringList ids;
  for (const QString& line : tasklistOutput.split('\n')) {
    // The name is lower case, so lowering the line ignores case.
    if (!line.toLower().contains(QLatin1String(kHelperTunnelName))) continue;
    const auto match = kProcessLine.match(line);
    if (match.hasMatch()) ids.push_back(match.captured(1));
  }
  return ids;
}

}  // namespace app
