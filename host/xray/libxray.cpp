/*
 * Loads libxray.dll from the program's folder and publishes its entry points to other threads.
 * Loading fills a private Exports, checks it, and only then stores the pointer that exports()
 * reads without a lock. The remaining methods work from that published pointer, so a load must
 * have succeeded before a library string is taken.
 */
#include "host/xray/libxray.h"

#include "host/executable_path.h"

namespace host {
namespace {

template <class Fn>
Fn Resolve(platform::Platform& platform, platform::Platform::LibraryHandle module,
           const char* name) {
  return reinterpret_cast<Fn>(platform.DynamicLibraryExport(module, name));
}

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

}  // namespace

bool LibXray::LoadLibXray(std::string* error) {
  // The usual case after the first load: no lock is taken.
  if (exports()) return true;
  // One loader at a time: two threads never race on the handle, and the loser of a race
  // finds the winner's library published.
  std::lock_guard lock(load_mutex_);
  if (exports()) return true;

  const std::u16string folder = ExecutableDirectory(platform_);
  if (folder.empty()) {
    SetError(error, "could not resolve executable directory");
    return false;
  }
  auto loaded = std::make_unique<Exports>();
  // The full path names the one file wanted, so the library is not looked up by bare name.
  loaded->module = platform_.LoadDynamicLibrary(folder + u"\\libxray.dll");
  if (!loaded->module) {
    SetError(error, "could not load libxray.dll");
    return false;
  }
  loaded->run = Resolve<RunXrayFn>(platform_, loaded->module, "LibXrayRunXray");
  loaded->stop = Resolve<StopXrayFn>(platform_, loaded->module, "LibXrayStopXray");
  loaded->version = Resolve<XrayVersionFn>(platform_, loaded->module, "LibXrayXrayVersion");
  loaded->free_string = Resolve<FreeStringFn>(platform_, loaded->module, "LibXrayFreeString");
  loaded->is_running = Resolve<IsRunningFn>(platform_, loaded->module, "LibXrayIsRunning");
  // The version and is_running entries are not required and may be null here, so a caller must
  // test them before use.
  if (!loaded->run || !loaded->stop || !loaded->free_string) {
    // Never published, so no other thread holds it.
    platform_.FreeDynamicLibrary(loaded->module);
    SetError(error, "libxray.dll is missing expected exports");
    return false;
  }
  // Ownership is settled before publication. The release store pairs with the acquire load in
  // exports(), so a thread that sees the pointer also sees the filled fields.
  owned_ = std::move(loaded);
  published_.store(owned_.get(), std::memory_order_release);
  return true;
}

LibXray::PingOutboundFn LibXray::PingOutbound() const {
  const Exports* loaded = exports();
  if (!loaded) return nullptr;
  return Resolve<PingOutboundFn>(platform_, loaded->module, "LibXrayPingOutbound");
}

std::string LibXray::TakeLibraryString(char* text) const {
  // A null text returns before exports() is dereferenced, so it is accepted even when nothing is
  // loaded.
  if (!text) return {};
  std::string copy(text);
  // The copy is made first, because the text is gone after this call. The library frees its own
  // memory, as its allocator may differ from the program's.
  exports()->free_string(text);
  return copy;
}

}  // namespace host
