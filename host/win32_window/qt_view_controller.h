#pragma once

#include <windows.h>

#include <memory>

#include "host/win32_window/host_window.h"

namespace host {

// The engine's view controller of the Windows program, over Qt: it loads the application
// library ("app.dll" in the project's data folder), places the engine's view inside the host
// window `parent` as a native child and starts the application. The returned controller has no
// engine when the library cannot be loaded or the application refuses to start; the reason is
// written to standard error.
std::unique_ptr<EngineViewController> MakeQtViewController(int width, int height,
                                                           const EngineProject& project,
                                                           HWND parent);

}  // namespace host
