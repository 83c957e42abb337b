/*
 * Judges SDDL text by scanning it for the few parts the simulation needs, without building a
 * descriptor. One function cuts out the owner, the other walks the access list entry by entry and
 * stops at the first one that rules the list out.
 */
#include "host/platform/sim/sim_security.h"

namespace host::platform::sim_security {

// The owner is read only at the very start of the text. In "O:BAG:SY" the scan stops at the "G",
// because a colon follows it, which leaves "BA".
std::string OwnerOf(std::string_view sddl, std::string fallback) {
  if (sddl.rfind("O:", 0) != 0) return fallback;
  std::size_t end = 2;
  // A SID runs until the next component ("G:", "D:", "S:"), two capitals and a colon.
  while (end < sddl.size() && !(end + 1 < sddl.size() && sddl[end + 1] == ':')) ++end;
  return std::string(sddl.substr(2, end - 2));
}

bool GrantsOnlyAdmins(std::string_view sddl) {
  std::size_t at = sddl.find("D:");
  if (at == std::string_view::npos) return false;
  std::size_t i = at + 2;
  std::string flags;
  // Control flags such as "P" stand between "D:" and the first entry; the scan also ends at the
  // next component, for a list without entries.
  while (i < sddl.size() && sddl[i] != '(' && !(i + 1 < sddl.size() && sddl[i + 1] == ':'))
    flags.push_back(sddl[i++]);
  if (flags.find("NO_ACCESS_CONTROL") != std::string::npos) return false;
  while (i < sddl.size() && sddl[i] == '(') {
    const std::size_t close = sddl.find(')', i);
    if (close == std::string_view::npos) return false;
    // An entry's type is its first field and its SID the last: "A;;FA;;;SY" gives "A" and "SY".
    const std::string_view ace = sddl.substr(i + 1, close - i - 1);
    const std::string_view type = ace.substr(0, ace.find(';'));
    const std::string_view sid = ace.substr(ace.rfind(';') + 1);
    if (type == "A") {
      if (!IsAdminSid(sid)) return false;
    } else if (type != "D") {
      return false;
    }
    i = close + 1;
  }
  // A list without entries gets here too and gives true, since it allows nobody.
  return true;
}

}  // namespace host::platform::sim_security
