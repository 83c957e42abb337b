#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/platform/platform.h"

namespace host {

// The entry points of libxray.dll, an outside library loaded at run time from the program's
// folder. Every string it returns is copied and handed back to LibXrayFreeString.
class LibXray {
 public:
  // The library's own declarations of its exports: UTF-8 texts, zero-terminated.
  using RunXrayFn = char* (*)(const char* data_dir, const char* config_path, long long max_mem);
  using StopXrayFn = char* (*)();
  using XrayVersionFn = char* (*)();
  using FreeStringFn = void (*)(char*);
  using IsRunningFn = int (*)();
  using PingOutboundFn = char* (*)(const char* data_dir, const char* config_path, int timeout,
                                   const char* url);

  struct Exports {
    platform::Platform::LibraryHandle module = nullptr;
    RunXrayFn run = nullptr;
    StopXrayFn stop = nullptr;
    XrayVersionFn version = nullptr;  // resolved, never called
    FreeStringFn free_string = nullptr;
    IsRunningFn is_running = nullptr;  // optional
  };

  explicit LibXray(platform::Platform& platform) : platform_(platform) {}

  // Loads the library once; a failed load is tried again at the next call. Safe when several
  // threads call it at once: they share one load. A library missing a required export is
  // freed again before any other thread could see it; once published it stays loaded for the
  // life of the process.
  bool LoadLibXray(std::string* error);
  // The published exports, or null before a successful load.
  const Exports* exports() const { return published_.load(std::memory_order_acquire); }
  // Looked up afresh at every call.
  PingOutboundFn PingOutbound() const;

  // The library's string as text (empty for null), released through the library.
  std::string TakeLibraryString(char* text) const;

 private:
  platform::Platform& platform_;
  std::mutex load_mutex_;
  std::unique_ptr<Exports> owned_;
  std::atomic<const Exports*> published_{nullptr};
};

}  // namespace host
