#pragma once

#include <set>
#include <string>

#include "host/xray/xray_config.h"

namespace host::core_model {

// An outbound's "streamSettings" written afresh: the transports tcp (raw), ws, grpc, http (h2)
// and xhttp (splithttp) and the securities none, tls and reality, each with the fields a client
// connection reads. Certificates only as inline PEM content; no key log, no domain socket; a
// "dialerProxy" names another outbound of `outbound_tags`, never `own_tag`. Throws Refused.
XrayJson StreamSettings(const XrayJson& value, const std::string& place,
                        const std::set<std::string>& outbound_tags, const std::string& own_tag);

}  // namespace host::core_model
