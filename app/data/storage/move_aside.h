#pragma once

#include <QString>

namespace app {

// Moves an unusable file aside so that its content is not lost and start-up can go on. An
// earlier backup is never replaced: the file goes to the first free name of "<file>.bad",
// "<file>.bad-2", ... "<file>.bad-<kMostBackups>". False when it could not be moved.
bool moveAside(const QString& path);

inline constexpr int kMostBackups = 1000;

}  // namespace app
