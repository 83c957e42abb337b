#pragma once

#include <string>
#include <string_view>

// The parts of a security descriptor's SDDL text that the simulated Windows side judges.
namespace host::platform::sim_security {

// SYSTEM or the built-in Administrators: the owners that keep a user out.
inline bool IsAdminSid(std::string_view sid) { return sid == "SY" || sid == "BA"; }

// The owner an "O:" component names ("SY", "BA" or "S-1-..."), or `fallback` without one.
std::string OwnerOf(std::string_view sddl, std::string fallback);

// True when the "D:" component is an access list whose every allowing entry is for SYSTEM or
// the Administrators (deny entries allowed). No access list, a null one or any other kind of
// entry gives false.
bool GrantsOnlyAdmins(std::string_view sddl);

}  // namespace host::platform::sim_security
