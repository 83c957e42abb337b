// A second start of the program's window: refused while the first runs (exit code 1).
#include "host/win32_window/host_window.h"

int main() {
  host::HostWindow window(host::EngineProject{L"data", {}}, nullptr, nullptr);
  return window.CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}) ? 0 : 1;
}
