#pragma once

#include <string>

#include "host/platform/sim/host_services.h"

namespace host_test {

// The test's own handle on a stand-in libxray library (the same one the engine loads), to
// script it and read back what it saw.
class LibXrayStandIn {
 public:
  explicit LibXrayStandIn(const std::string& path)
      : library_(host::platform::host_services::LoadLibraryFile(path)) {
    Script("reset", "");
  }
  ~LibXrayStandIn() {
    Script("reset", "");
    host::platform::host_services::FreeLibraryFile(library_);
  }
  LibXrayStandIn(const LibXrayStandIn&) = delete;
  LibXrayStandIn& operator=(const LibXrayStandIn&) = delete;

  bool loaded() const { return library_ != nullptr; }
  void Script(const char* key, const std::string& value) {
    Symbol<void (*)(const char*, const char*)>("OrvantaStandInScript")(key, value.c_str());
  }
  long long Count(const char* what) {
    return Symbol<long long (*)(const char*)>("OrvantaStandInCount")(what);
  }
  std::string Text(const char* what) {
    char buffer[1024] = {};
    Symbol<void (*)(const char*, char*, int)>("OrvantaStandInText")(what, buffer, sizeof buffer);
    return buffer;
  }
  int FreePort() { return Symbol<int (*)()>("OrvantaStandInFreePort")(); }

 private:
  template <class Fn>
  Fn Symbol(const char* name) {
    return reinterpret_cast<Fn>(host::platform::host_services::LibrarySymbol(library_, name));
  }

  void* library_;
};

}  // namespace host_test
