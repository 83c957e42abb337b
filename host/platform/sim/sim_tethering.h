#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/tethering.h"

namespace host::platform {

// How one tethering call of the simulated Windows goes.
struct SimTetheringOutcome {
  HResult call_result = kHresultOk;  // a failure: the call gives no operation
  // Virtual time until the operation leaves the started state; nothing: it never does.
  std::optional<std::uint32_t> finishes_after_ms = 1000;
  std::int32_t ends_in = kAsyncCompleted;  // the IAsyncInfo status it ends in
  // The tethering result's Status; nothing: GetResults cannot be read.
  std::optional<std::int32_t> result_status = 0;
};

// A connection profile as Windows lists it.
struct SimConnectionProfile {
  std::optional<Guid> adapter_id;              // nothing: its adapter cannot be read
  std::uint64_t appears_at_ms = 0;             // listed once this much virtual time has passed
  bool readable = true;                        // false: the list element cannot be read
  std::optional<std::int32_t> capability = 0;  // nothing: the capability call fails
  HResult create_result = kHresultOk;          // CreateFromConnectionProfile
  bool internet = false;                       // the Internet connection profile
};

// TetheringOperationStatus: the Wi-Fi radio is off.
inline constexpr std::int32_t kSimWifiOffStatus = 3;

// The Mobile Hotspot of the simulated Windows: one hotspot (on or off, the adapter it shares,
// the network name and passphrase it holds), the connection profiles, and managers whose
// operations run on the simulation's virtual time. Thread-safe.
class SimTethering final : public TetheringApi {
 public:
  // Reads the virtual time in milliseconds and whether an interface LUID exists.
  SimTethering(std::function<std::uint64_t()> elapsed_ms,
               std::function<bool(std::uint64_t)> interface_exists);

  // --- TetheringApi
  HResult IncrementMtaUsage() override;
  std::optional<Guid> InterfaceGuidFromLuid(std::uint64_t luid) override;
  HResult ConnectionProfiles(std::vector<std::unique_ptr<ConnectionProfile>>* profiles) override;
  HResult InternetConnectionProfile(std::unique_ptr<ConnectionProfile>* profile) override;
  HResult ManagerStatics(std::unique_ptr<TetheringManagerStatics>* statics) override;
  HResult CreateAccessPointConfiguration(
      std::unique_ptr<AccessPointConfiguration>* configuration) override;

  // --- Scripting
  // The GUID Windows gives the interface of a LUID.
  static Guid AdapterGuid(std::uint64_t luid);
  void AddProfile(SimConnectionProfile profile);
  void SetMtaResult(HResult result);
  void SetGuidLookupFails(bool fails);
  // The network-information statics cannot be had.
  void SetNetworkInformationResult(HResult result);
  void SetManagerStaticsResult(HResult result);
  void SetAccessPointCreateResult(HResult result);
  void SetAccessPointWritesFail(bool fail);
  void SetCurrentConfigurationReadable(bool readable);
  void SetWifiOn(bool on);
  // The next calls of that kind go so, in order; once used up, each operation completes after
  // a second with status 0.
  void QueueStart(SimTetheringOutcome outcome);
  void QueueStop(SimTetheringOutcome outcome);
  void QueueConfigure(SimTetheringOutcome outcome);
  // The hotspot is on already, sharing the connection of `adapter`.
  void ShareUplink(Guid adapter);
  // The network name and passphrase the hotspot holds.
  void SetAccessPoint(std::u16string ssid, std::u16string passphrase);

  // --- Inspection
  bool HotspotOn();
  std::optional<Guid> SharedAdapter();
  std::u16string Ssid();
  std::u16string Passphrase();
  int MtaIncrements();
  // Manager objects still referenced by anyone.
  int LiveManagers();
  // Calls in order: "start", "stop", "configure", "create" (a manager), "profiles".
  std::vector<std::string> Calls();
  // Sees each of those calls as it is made, on the calling thread, with no lock held.
  void OnCall(std::function<void(const std::string&)> observer);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace host::platform
