#pragma once

#include <string>

#include "host/platform/platform.h"

namespace host {

// The full path of the running program; empty when Windows gives none.
std::u16string ExecutablePath(platform::Platform& platform);

// The program's folder, without a trailing separator: the path cut before its last
// backslash or slash ("C:" for a program at a drive root); empty when there is none.
std::u16string ExecutableDirectory(platform::Platform& platform);

// The cut itself, for a path already at hand.
std::u16string DirectoryOf(const std::u16string& path);

}  // namespace host
