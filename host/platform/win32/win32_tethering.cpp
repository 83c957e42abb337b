// The real Windows side of the Mobile Hotspot: COM, IP Helper and the Windows Runtime.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <objbase.h>
#include <roapi.h>
#include <winstring.h>
// clang-format on

#include "host/platform/win32/win32_tethering.h"

#include <cwchar>
#include <utility>

#include "host/platform/win32/winrt_tethering_abi.h"

namespace host::platform {
namespace {

namespace abi = win32::abi;

// An owned interface reference, released when dropped.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { reset(); }
  // Emptying the source leaves one owner, so the interface is released once and not again when the
  // source is destroyed.
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    // Without this check, moving a reference onto itself would release the interface in reset()
    // and then store the null left behind.
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives a call an out-parameter to fill. The held reference is dropped first because the callee
  // simply overwrites the pointer, which would leak the old interface. Calling this on a full
  // reference therefore empties it even if the call then fails.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    // The member is already null by the time Release runs, so a repeated reset() does nothing.
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

// On success the target owns a reference of its own and the source keeps its own. A null source
// gives E_POINTER and leaves the target as it was, so callers can pass a returned pointer without
// checking it first.
template <class To, class From>
HRESULT QueryAs(From* from, const GUID& iid, ComRef<To>* to) {
  if (!from) return E_POINTER;
  return from->QueryInterface(iid, to->put_void());
}

// A Windows Runtime string over text the caller keeps alive and zero-terminated.
class StringReference {
 public:
  // The length leaves out the terminating zero, which must still stand at text[length]. No text is
  // copied: the handle points into header_ and the caller's buffer, so it is good only while both
  // exist, and it is not to be passed to WindowsDeleteString.
  StringReference(const wchar_t* text, std::size_t length) {
    result_ = WindowsCreateStringReference(text, static_cast<UINT32>(length), &header_, &string_);
  }
  explicit StringReference(const wchar_t* text) : StringReference(text, std::wcslen(text)) {}
  // Passes size() instead of searching for a zero, so a zero inside the text counts as part of it.
  // The cast works because wchar_t is 16 bits wide on Windows.
  explicit StringReference(const std::u16string& text)
      : StringReference(reinterpret_cast<const wchar_t*>(text.c_str()), text.size()) {}
  HRESULT result() const { return result_; }
  HSTRING get() const { return string_; }

 private:
  HSTRING_HEADER header_{};
  HSTRING string_ = nullptr;
  HRESULT result_ = E_FAIL;
};

// Reads a string property and releases the string.
template <class Getter>
std::optional<std::u16string> ReadString(Getter getter) {
  // A null handle is how the Windows Runtime spells the empty string, so a getter that succeeds
  // without setting one gives empty text, while nullopt means that the getter failed.
  HSTRING text = nullptr;
  if (FAILED(getter(&text))) return std::nullopt;
  std::u16string result = win32::HstringText(text);
  WindowsDeleteString(text);
  return result;
}

// Copies field by field, so the callers get a plain Guid. Adapter ids and converted LUIDs both
// pass through here and can be compared with each other.
Guid FromGuid(const GUID& guid) {
  Guid result{guid.Data1, guid.Data2, guid.Data3, {}};
  for (int i = 0; i < 8; ++i) result.data4[i] = guid.Data4[i];
  return result;
}

// The interface named by iid must be the one T declares, since the pointer is stored through a
// void** and nothing checks the match. The calling thread needs a COM apartment; IncrementMtaUsage
// can provide one.
template <class T>
HRESULT ActivationFactory(const wchar_t* class_name, const GUID& iid, ComRef<T>* factory) {
  StringReference name(class_name);
  if (FAILED(name.result())) return name.result();
  return RoGetActivationFactory(name.get(), iid, factory->put_void());
}

// Holds one asynchronous operation through two interfaces: the general one leads to its progress,
// the typed one to its result. The typed one may be empty. Neither method waits, so a caller has
// to ask again until the operation has ended.
class Win32Operation final : public TetheringOperation {
 public:
  Win32Operation(ComRef<IInspectable> operation, ComRef<abi::ITetheringResultOperation> result)
      : operation_(std::move(operation)), result_(std::move(result)) {}

  std::optional<std::int32_t> Status() override {
    ComRef<abi::IAsyncInfo> info;
    // IAsyncInfo is queried for on each call, as it is the interface that tells the progress of
    // actions and result-bearing operations alike.
    if (FAILED(QueryAs(operation_.get(), abi::kIidAsyncInfo, &info))) return std::nullopt;
    INT32 status = 0;
    if (FAILED(info->get_Status(&status))) return std::nullopt;
    return status;
  }

  std::optional<std::int32_t> ResultStatus() override {
    // Operations from ConfigureAccessPoint carry no result and end here, as do those whose typed
    // interface could not be obtained.
    if (!result_) return std::nullopt;
    ComRef<abi::ITetheringOperationResult> results;
    // GetResults fails while the operation is still running, so nullopt can also mean that it is
    // too early to ask.
    if (FAILED(result_->GetResults(results.put())) || !results) return std::nullopt;
    INT32 status = 0;
    if (FAILED(results->get_Status(&status))) return std::nullopt;
    return status;
  }

 private:
  ComRef<IInspectable> operation_;
  ComRef<abi::ITetheringResultOperation> result_;
};

class Win32AccessPoint final : public AccessPointConfiguration {
 public:
  explicit Win32AccessPoint(ComRef<abi::IAccessPointConfiguration> configuration)
      : configuration_(std::move(configuration)) {}

  bool SetSsid(const std::u16string& ssid) override {
    // A named local keeps the string reference alive until put_Ssid returns; the handle would
    // dangle if only its value were kept.
    StringReference value(ssid);
    return SUCCEEDED(value.result()) && SUCCEEDED(configuration_->put_Ssid(value.get()));
  }
  bool SetPassphrase(const std::u16string& passphrase) override {
    StringReference value(passphrase);
    return SUCCEEDED(value.result()) && SUCCEEDED(configuration_->put_Passphrase(value.get()));
  }
  std::optional<std::u16string> Ssid() override {
    return ReadString([&](HSTRING* text) { return configuration_->get_Ssid(text); });
  }
  std::optional<std::u16string> Passphrase() override {
    return ReadString([&](HSTRING* text) { return configuration_->get_Passphrase(text); });
  }
  // Lends the pointer without adding a reference; it stays good only as long as this object.
  abi::IAccessPointConfiguration* get() const { return configuration_.get(); }

 private:
  ComRef<abi::IAccessPointConfiguration> configuration_;
};

// Wraps an operation that produces a tethering result.
HResult WrapResultOperation(HRESULT call, ComRef<abi::ITetheringResultOperation> returned,
                            std::unique_ptr<TetheringOperation>* operation) {
  if (FAILED(call)) return call;
  if (!returned) return E_POINTER;
  ComRef<abi::ITetheringResultOperation> typed;
  // The result is ignored on purpose: if the query fails, typed stays null and the operation can
  // still be followed through Status(), with ResultStatus() giving nullopt.
  QueryAs(returned.get(), abi::kIidTetheringResultOperation, &typed);
  ComRef<IInspectable> inspectable;
  // This query must succeed, because Status() starts from this interface. On failure *operation is
  // left untouched.
  const HRESULT queried = QueryAs(returned.get(), abi::kIidInspectable, &inspectable);
  if (FAILED(queried)) return queried;
  *operation = std::make_unique<Win32Operation>(std::move(inspectable), std::move(typed));
  // Returns the call's own code instead of S_OK, so a success code other than S_OK reaches the
  // caller.
  return call;
}

class Win32Manager final : public TetheringManager {
 public:
  explicit Win32Manager(ComRef<abi::ITetheringManager> manager) : manager_(std::move(manager)) {}

  std::optional<std::int32_t> OperationalState() override {
    INT32 state = 0;
    if (FAILED(manager_->get_TetheringOperationalState(&state))) return std::nullopt;
    return state;
  }

  HResult StartTethering(std::unique_ptr<TetheringOperation>* operation) override {
    ComRef<abi::ITetheringResultOperation> returned;
    // The call stands in a statement of its own because the order in which function arguments are
    // evaluated is not fixed: inside the next call, returned could be moved away before it was
    // filled.
    const HRESULT call = manager_->StartTetheringAsync(returned.put());
    return WrapResultOperation(call, std::move(returned), operation);
  }

  HResult StopTethering(std::unique_ptr<TetheringOperation>* operation) override {
    ComRef<abi::ITetheringResultOperation> returned;
    const HRESULT call = manager_->StopTetheringAsync(returned.put());
    return WrapResultOperation(call, std::move(returned), operation);
  }

  HResult ConfigureAccessPoint(AccessPointConfiguration& configuration,
                               std::unique_ptr<TetheringOperation>* operation) override {
    ComRef<IInspectable> action;
    // The cast is unchecked, so the configuration must be a Win32AccessPoint, such as
    // CurrentAccessPointConfiguration or CreateAccessPointConfiguration makes.
    const HRESULT call = manager_->ConfigureAccessPointAsync(
        static_cast<Win32AccessPoint&>(configuration).get(), action.put());
    if (FAILED(call)) return call;
    // A success without an object is turned into a failure, so a successful return means that
    // *operation is set.
    if (!action) return E_POINTER;
    *operation = std::make_unique<Win32Operation>(std::move(action),
                                                  ComRef<abi::ITetheringResultOperation>());
    return call;
  }

  std::unique_ptr<AccessPointConfiguration> CurrentAccessPointConfiguration() override {
    ComRef<abi::IAccessPointConfiguration> configuration;
    // A failed call and a missing configuration both give nullptr; the caller cannot tell them
    // apart.
    if (FAILED(manager_->GetCurrentAccessPointConfiguration(configuration.put())) || !configuration)
      return nullptr;
    return std::make_unique<Win32AccessPoint>(std::move(configuration));
  }

 private:
  ComRef<abi::ITetheringManager> manager_;
};

class Win32Profile final : public ConnectionProfile {
 public:
  explicit Win32Profile(ComRef<abi::IConnectionProfile> profile) : profile_(std::move(profile)) {}

  std::optional<Guid> NetworkAdapterId() override {
    ComRef<abi::INetworkAdapter> adapter;
    // A profile may come without an adapter, and that is reported like a failed call, as nullopt.
    if (FAILED(profile_->get_NetworkAdapter(adapter.put())) || !adapter) return std::nullopt;
    GUID id{};
    if (FAILED(adapter->get_NetworkAdapterId(&id))) return std::nullopt;
    return FromGuid(id);
  }
  abi::IConnectionProfile* get() const { return profile_.get(); }

 private:
  ComRef<abi::IConnectionProfile> profile_;
};

class Win32Statics final : public TetheringManagerStatics {
 public:
  explicit Win32Statics(ComRef<abi::ITetheringManagerStatics2> statics)
      : statics_(std::move(statics)) {}

  std::optional<std::int32_t> CapabilityFromProfile(ConnectionProfile& profile) override {
    INT32 capability = 0;
    // The profile must be a Win32Profile, as the cast is unchecked; ConnectionProfiles and
    // InternetConnectionProfile make no other kind.
    if (FAILED(statics_->GetTetheringCapabilityFromConnectionProfile(
            static_cast<Win32Profile&>(profile).get(), &capability)))
      return std::nullopt;
    return capability;
  }

  HResult CreateFromProfile(ConnectionProfile& profile,
                            std::shared_ptr<TetheringManager>* manager) override {
    ComRef<abi::ITetheringManager> created;
    const HRESULT result = statics_->CreateFromConnectionProfile(
        static_cast<Win32Profile&>(profile).get(), created.put());
    if (FAILED(result)) return result;
    // Win32Manager uses its pointer without checking it, so a null manager has to be stopped here.
    if (!created) return E_POINTER;
    *manager = std::make_shared<Win32Manager>(std::move(created));
    return result;
  }

 private:
  ComRef<abi::ITetheringManagerStatics2> statics_;
};

}  // namespace

std::u16string win32::HstringText(HSTRING text) {
  if (!text) return {};
  UINT32 length = 0;
  // The buffer belongs to the string, hence the copy below. The length is taken from the handle,
  // so zeros inside the text survive.
  const wchar_t* buffer = WindowsGetStringRawBuffer(text, &length);
  if (!buffer) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

HResult Win32Tethering::IncrementMtaUsage() {
  // The cookie is dropped, so the usage added here is not given back: the multithreaded apartment
  // lasts until the process ends, and threads that never initialised COM can use it. Each call
  // adds one more usage.
  CO_MTA_USAGE_COOKIE cookie = nullptr;
  return CoIncrementMTAUsage(&cookie);
}

std::optional<Guid> Win32Tethering::InterfaceGuidFromLuid(std::uint64_t luid) {
  NET_LUID native{};
  native.Value = luid;
  GUID guid{};
  // Fails when no interface on this machine has the LUID, which becomes nullopt.
  if (ConvertInterfaceLuidToGuid(&native, &guid) != NO_ERROR) return std::nullopt;
  return FromGuid(guid);
}

HResult Win32Tethering::ConnectionProfiles(
    std::vector<std::unique_ptr<ConnectionProfile>>* profiles) {
  ComRef<abi::INetworkInformationStatics> statics;
  HRESULT result = ActivationFactory(abi::kNetworkInformationClass,
                                     abi::kIidNetworkInformationStatics, &statics);
  if (FAILED(result)) return result;
  ComRef<abi::IConnectionProfileView> returned;
  result = statics->GetConnectionProfiles(returned.put());
  if (FAILED(result)) return result;
  ComRef<abi::IConnectionProfileView> view;
  // Asks for the view by its derived IID before using it, so an object that does not support that
  // interface gives an error here. It also turns a null view into E_POINTER.
  result = QueryAs(returned.get(), abi::kIidConnectionProfileView, &view);
  if (FAILED(result)) return result;
  UINT32 size = 0;
  result = view->get_Size(&size);
  if (FAILED(result)) return result;
  // Cleared only after the last early return, so a failure leaves the caller's list as it was.
  profiles->clear();
  for (UINT32 i = 0; i < size; ++i) {
    ComRef<abi::IConnectionProfile> profile;
    if (FAILED(view->GetAt(i, profile.put())) || !profile) {
      // A profile that cannot be read keeps its place as a null entry: with size 3 and GetAt(1)
      // failing, the list is profile, null, profile. Callers must check each entry.
      profiles->push_back(nullptr);
    } else {
      profiles->push_back(std::make_unique<Win32Profile>(std::move(profile)));
    }
  }
  return S_OK;
}

HResult Win32Tethering::InternetConnectionProfile(std::unique_ptr<ConnectionProfile>* profile) {
  ComRef<abi::INetworkInformationStatics> statics;
  HRESULT result = ActivationFactory(abi::kNetworkInformationClass,
                                     abi::kIidNetworkInformationStatics, &statics);
  if (FAILED(result)) return result;
  ComRef<abi::IConnectionProfile> internet;
  result = statics->GetInternetConnectionProfile(internet.put());
  if (FAILED(result)) return result;
  profile->reset();
  // Having no internet connection is not an error: the call succeeds with a null interface, and
  // the caller gets a success code with an empty *profile.
  if (internet) *profile = std::make_unique<Win32Profile>(std::move(internet));
  return result;
}

HResult Win32Tethering::ManagerStatics(std::unique_ptr<TetheringManagerStatics>* statics) {
  ComRef<abi::ITetheringManagerStatics2> factory;
  const HRESULT result =
      ActivationFactory(abi::kTetheringManagerClass, abi::kIidTetheringManagerStatics2, &factory);
  if (FAILED(result)) return result;
  *statics = std::make_unique<Win32Statics>(std::move(factory));
  return result;
}

HResult Win32Tethering::CreateAccessPointConfiguration(
    std::unique_ptr<AccessPointConfiguration>* configuration) {
  StringReference name(abi::kAccessPointConfigurationClass);
  if (FAILED(name.result())) return name.result();
  ComRef<IInspectable> instance;
  HRESULT result = RoActivateInstance(name.get(), instance.put());
  if (FAILED(result)) return result;
  ComRef<abi::IAccessPointConfiguration> typed;
  // Activation hands back only the general IInspectable, so the interface with the setters has to
  // be queried for before it can be wrapped.
  result = QueryAs(instance.get(), abi::kIidAccessPointConfiguration, &typed);
  if (FAILED(result)) return result;
  *configuration = std::make_unique<Win32AccessPoint>(std::move(typed));
  return result;
}

}  // namespace host::platform
