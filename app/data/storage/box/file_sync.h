#pragma once

#include <filesystem>

namespace app {

// Writes the file's data through to the disk. False when it cannot be opened or synced.
// Qt-free: one implementation per operating system.
bool syncFileToDisk(const std::filesystem::path& path);

}  // namespace app
