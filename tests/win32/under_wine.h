// Whether this Windows test program runs under wine, which lacks some of the API.
#pragma once

#include <windows.h>

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
