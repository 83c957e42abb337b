#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::platform {

// A COM result code (HRESULT): negative on failure.
using HResult = std::int32_t;
inline constexpr HResult kHresultOk = 0;
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
inline constexpr HResult kHresultNotFound = static_cast<HResult>(0x80070490u);

inline bool Succeeded(HResult result) { return result >= 0; }

// A GUID as Windows lays it out.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// IAsyncInfo's Status.
inline constexpr std::int32_t kAsyncStarted = 0;
inline constexpr std::int32_t kAsyncCompleted = 1;
inline constexpr std::int32_t kAsyncCanceled = 2;
inline constexpr std::int32_t kAsyncError = 3;

// TetheringOperationalState: the hotspot is on.
inline constexpr std::int32_t kTetheringOn = 1;

// An asynchronous Windows Runtime operation of the tethering manager. Dropping it releases the
// operation without cancelling it.
class TetheringOperation {
 public:
  virtual ~TetheringOperation() = default;
  // IAsyncInfo's Status; nothing when IAsyncInfo cannot be reached or the status not read.
  virtual std::optional<std::int32_t> Status() = 0;
  // GetResults, then the result's Status (a TetheringOperationStatus); nothing when either
  // cannot be read, or when the operation has no tethering result.
  virtual std::optional<std::int32_t> ResultStatus() = 0;
};

// A NetworkOperatorTetheringAccessPointConfiguration. Texts cross as UTF-16, as Windows holds
// them.
class AccessPointConfiguration {
 public:
  virtual ~AccessPointConfiguration() = default;
  virtual bool SetSsid(const std::u16string& ssid) = 0;
  virtual bool SetPassphrase(const std::u16string& passphrase) = 0;
  // Nothing when the value cannot be read.
  virtual std::optional<std::u16string> Ssid() = 0;
  virtual std::optional<std::u16string> Passphrase() = 0;
};

// A NetworkOperatorTetheringManager. Shared: whoever holds a pointer holds a reference.
class TetheringManager {
 public:
  virtual ~TetheringManager() = default;
  // TetheringOperationalState; nothing when it cannot be read.
  virtual std::optional<std::int32_t> OperationalState() = 0;
  // The call's result; on success `operation` holds the operation.
  virtual HResult StartTethering(std::unique_ptr<TetheringOperation>* operation) = 0;
  virtual HResult StopTethering(std::unique_ptr<TetheringOperation>* operation) = 0;
  virtual HResult ConfigureAccessPoint(AccessPointConfiguration& configuration,
                                       std::unique_ptr<TetheringOperation>* operation) = 0;
  // GetCurrentAccessPointConfiguration; null when it cannot be read.
  virtual std::unique_ptr<AccessPointConfiguration> CurrentAccessPointConfiguration() = 0;
};

// A ConnectionProfile of the network-information class.
class ConnectionProfile {
 public:
  virtual ~ConnectionProfile() = default;
  // NetworkAdapter, then its NetworkAdapterId; nothing when either cannot be read.
  virtual std::optional<Guid> NetworkAdapterId() = 0;
};

// The tethering manager's statics.
class TetheringManagerStatics {
 public:
  virtual ~TetheringManagerStatics() = default;
  // GetTetheringCapabilityFromConnectionProfile; nothing when the call fails.
  virtual std::optional<std::int32_t> CapabilityFromProfile(ConnectionProfile& profile) = 0;
  virtual HResult CreateFromProfile(ConnectionProfile& profile,
                                    std::shared_ptr<TetheringManager>* manager) = 0;
};

// What the Mobile Hotspot needs of Windows: the multithreaded apartment, the adapter's GUID,
// the network-information and tethering classes of the Windows Runtime. Used from worker
// threads only; every call may be made from any of them.
class TetheringApi {
 public:
  virtual ~TetheringApi() = default;
  // CoIncrementMTAUsage; the usage is never released.
  virtual HResult IncrementMtaUsage() = 0;
  // ConvertInterfaceLuidToGuid; nothing when it fails.
  virtual std::optional<Guid> InterfaceGuidFromLuid(std::uint64_t luid) = 0;
  // The network-information statics' GetConnectionProfiles, in list order; an element that
  // cannot be read is given as null. The result of the first call that failed.
  virtual HResult ConnectionProfiles(std::vector<std::unique_ptr<ConnectionProfile>>* profiles) = 0;
  // GetInternetConnectionProfile; success with a null profile when there is none.
  virtual HResult InternetConnectionProfile(std::unique_ptr<ConnectionProfile>* profile) = 0;
  virtual HResult ManagerStatics(std::unique_ptr<TetheringManagerStatics>* statics) = 0;
  // A new NetworkOperatorTetheringAccessPointConfiguration.
  virtual HResult CreateAccessPointConfiguration(
      std::unique_ptr<AccessPointConfiguration>* configuration) = 0;
};

}  // namespace host::platform
