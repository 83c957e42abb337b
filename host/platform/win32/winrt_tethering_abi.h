/*
 * Lets C++ call Windows Runtime objects directly, by describing their vtables as abstract structs
 * and pairing them with the IIDs and class names needed to obtain them. A caller passes a class
 * name and an IID to the runtime, or an IID to QueryInterface, and treats the returned pointer as
 * the matching struct. Nothing checks that an IID and a struct belong together, so they have to be
 * changed together. Interface pointers returned through out-parameters carry a reference that the
 * caller must release.
 */
#pragma once
// The Windows Runtime interfaces of network information and tethering that this program calls,
// declared from their published definitions (mingw-w64 has no headers for them). Only the
// leading methods up to the last one called are declared; the order is the ABI's vtable order.
// clang-format off
#include <windows.h>
#include <inspectable.h>
#include <winstring.h>
// clang-format on

namespace host::platform::win32::abi {

// Windows.Foundation.IAsyncInfo
struct IAsyncInfo : IInspectable {
  // IUnknown and IInspectable fill slots 0 to 5 of the vtable, so this method is slot 6 and
  // get_Status slot 7. Removing a method that looks idle would shift the later ones, and calls
  // would land in the wrong function.
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;  // AsyncStatus
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* error) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// Windows.Networking.NetworkOperators.INetworkOperatorTetheringOperationResult
struct ITetheringOperationResult : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;  // TetheringOperationStatus
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalErrorMessage(HSTRING* message) = 0;
};

// Windows.Foundation.IAsyncOperation<NetworkOperatorTetheringOperationResult>
struct ITetheringResultOperation : IInspectable {
  // The handler's real type is a delegate interface. IUnknown can stand in for it here because an
  // interface pointer has the same size whatever its type, and the slot is what counts.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  // Slot 8, after the two Completed accessors. It is valid only once the operation has completed;
  // before that it returns a failure.
  virtual HRESULT STDMETHODCALLTYPE GetResults(ITetheringOperationResult** results) = 0;
};

// Windows.Networking.Connectivity.INetworkAdapter
struct INetworkAdapter : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_OutboundMaxBitsPerSecond(UINT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_InboundMaxBitsPerSecond(UINT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IanaInterfaceType(UINT32* value) = 0;
  // IInspectable stands in for an interface that is not declared here; the method only has to hold
  // slot 9.
  virtual HRESULT STDMETHODCALLTYPE get_NetworkItem(IInspectable** item) = 0;
  // Slot 10. It fills a GUID that the caller provides, so there is nothing to release afterwards.
  virtual HRESULT STDMETHODCALLTYPE get_NetworkAdapterId(GUID* id) = 0;
};

// Windows.Networking.Connectivity.IConnectionProfile
struct IConnectionProfile : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_ProfileName(HSTRING* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNetworkConnectivityLevel(INT32* level) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNetworkNames(IInspectable** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionCost(IInspectable** cost) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataPlanStatus(IInspectable** status) = 0;
  // Slot 11, which is why the five methods before it are declared. The adapter can be null even
  // when the call succeeds.
  virtual HRESULT STDMETHODCALLTYPE get_NetworkAdapter(INetworkAdapter** adapter) = 0;
};

// Windows.Foundation.Collections.IVectorView<ConnectionProfile>
struct IConnectionProfileView : IInspectable {
  // The index runs from 0 to one below get_Size; anything beyond gives a failure code.
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IConnectionProfile** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};

// Windows.Networking.Connectivity.INetworkInformationStatics
struct INetworkInformationStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IConnectionProfileView** profiles) = 0;
  // Succeeds with a null profile when there is no internet connection, so the HRESULT alone does
  // not show that there is one.
  virtual HRESULT STDMETHODCALLTYPE GetInternetConnectionProfile(IConnectionProfile** profile) = 0;
};

// Windows.Networking.NetworkOperators.INetworkOperatorTetheringAccessPointConfiguration
struct IAccessPointConfiguration : IInspectable {
  // The string a getter returns belongs to the caller, who must delete it. A setter only borrows
  // its string for the call, so a string reference over the caller's text is enough.
  virtual HRESULT STDMETHODCALLTYPE get_Ssid(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Ssid(HSTRING value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Passphrase(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Passphrase(HSTRING value) = 0;
};

// Windows.Networking.NetworkOperators.INetworkOperatorTetheringManager
struct ITetheringManager : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MaxClientCount(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ClientCount(UINT32* value) = 0;
  // Slot 8, after the two client counts.
  virtual HRESULT STDMETHODCALLTYPE get_TetheringOperationalState(INT32* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  GetCurrentAccessPointConfiguration(IAccessPointConfiguration** configuration) = 0;
  // The operation is an IAsyncAction; only its IAsyncInfo is used.
  virtual HRESULT STDMETHODCALLTYPE
  ConfigureAccessPointAsync(IAccessPointConfiguration* configuration, IInspectable** operation) = 0;
  // Slot 11, with StopTetheringAsync at 12. Both return as soon as the operation has begun;
  // success here does not mean that tethering has started or stopped.
  virtual HRESULT STDMETHODCALLTYPE StartTetheringAsync(ITetheringResultOperation** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE StopTetheringAsync(ITetheringResultOperation** operation) = 0;
};

// Windows.Networking.NetworkOperators.INetworkOperatorTetheringManagerStatics2
struct ITetheringManagerStatics2 : IInspectable {
  // Static methods of the class: they are reached through its activation factory, without a
  // manager instance.
  virtual HRESULT STDMETHODCALLTYPE GetTetheringCapabilityFromConnectionProfile(
      IConnectionProfile* profile, INT32* capability) = 0;  // TetheringCapability
  virtual HRESULT STDMETHODCALLTYPE CreateFromConnectionProfile(IConnectionProfile* profile,
                                                                ITetheringManager** manager) = 0;
};

// QueryInterface compares all 16 bytes, so a single wrong digit in one of these makes the query
// fail with E_NOINTERFACE instead of finding something close.
inline constexpr GUID kIidInspectable = {
    0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};
inline constexpr GUID kIidAsyncInfo = {
    0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidTetheringOperationResult = {
    0xEBD203A1, 0x01BA, 0x476D, {0xB4, 0xB3, 0xBF, 0x3D, 0x12, 0xC8, 0xF8, 0x0C}};
inline constexpr GUID kIidNetworkAdapter = {
    0x3B542E03, 0x5388, 0x496C, {0xA8, 0xA3, 0xAF, 0xFD, 0x39, 0xAE, 0xC2, 0xE6}};
inline constexpr GUID kIidConnectionProfile = {
    0x71BA143C, 0x598E, 0x49D0, {0x84, 0xEB, 0x8F, 0xEB, 0xAE, 0xDC, 0xC1, 0x95}};
// Goes with kNetworkInformationClass and INetworkInformationStatics when the factory is requested.
inline constexpr GUID kIidNetworkInformationStatics = {
    0x5074F851, 0x950D, 0x4165, {0x9C, 0x15, 0x36, 0x56, 0x19, 0x48, 0x1E, 0xEA}};
inline constexpr GUID kIidAccessPointConfiguration = {
    0x0BCC0284, 0x412E, 0x403D, {0xAC, 0xC6, 0xB7, 0x57, 0xE3, 0x47, 0x74, 0xA4}};
inline constexpr GUID kIidTetheringManager = {
    0xD45A8DA0, 0x0E86, 0x4D98, {0x8B, 0xA4, 0xDD, 0x70, 0xD4, 0xB7, 0x64, 0xD3}};
inline constexpr GUID kIidTetheringManagerStatics2 = {
    0x5B235412, 0x35F0, 0x49E7, {0x9B, 0x08, 0x16, 0xD2, 0x78, 0xFB, 0xAA, 0x42}};

// Parameterised interfaces: the generic interface's IID and the signature of the type argument
// (its runtime class name and default interface) give the instance's IID by the Windows Runtime
// signature rule (a name-based UUID, version 5, in the namespace
// 11F47AD5-7B73-42C0-ABAE-878B1E16ADEE); the tests recompute both from these constants.
inline constexpr GUID kIidAsyncOperationGeneric = {
    0x9FC2B0BB, 0xE446, 0x44E2, {0xAA, 0x61, 0x9C, 0xAB, 0x8F, 0x63, 0x6A, 0xF2}};
// An input to the derivation, not the IID a view is queried by; that is kIidConnectionProfileView.
// In both derived IIDs the third field starts with 5 (0x54B6 and 0x5DF8), the mark of a version 5
// UUID.
inline constexpr GUID kIidVectorViewGeneric = {
    0xBBE1FA4C, 0xB0E3, 0x4583, {0xBA, 0xEF, 0x1F, 0x1B, 0x2E, 0x48, 0x3E, 0x56}};
// IAsyncOperation<NetworkOperatorTetheringOperationResult>
inline constexpr GUID kIidTetheringResultOperation = {
    0x601B30ED, 0x9B7F, 0x54B6, {0xB6, 0x1B, 0x24, 0xA0, 0x9B, 0xC5, 0x63, 0x04}};
// IVectorView<ConnectionProfile>
inline constexpr GUID kIidConnectionProfileView = {
    0x6DB1B492, 0x3852, 0x5DF8, {0xA2, 0x9D, 0x69, 0x44, 0x00, 0x2F, 0x58, 0xD4}};

// Used for its static methods alone, through the activation factory. The name must match the
// registered class exactly.
inline constexpr wchar_t kNetworkInformationClass[] =
    L"Windows.Networking.Connectivity.NetworkInformation";
inline constexpr wchar_t kTetheringManagerClass[] =
    L"Windows.Networking.NetworkOperators.NetworkOperatorTetheringManager";
// Unlike the two classes above, this one is activated to make a new instance, which is then
// queried for IAccessPointConfiguration.
inline constexpr wchar_t kAccessPointConfigurationClass[] =
    L"Windows.Networking.NetworkOperators.NetworkOperatorTetheringAccessPointConfiguration";

}  // namespace host::platform::win32::abi
