#pragma once

#include "app/core/utils/util_services.h"

namespace app {

struct LoginRp;

// Whether the dashboard has an "Account renewal" item with a non-empty value.
bool isRenewLinkExist(const LoginRp* dashboard);
// Opens the first "Account renewal" value in the browser when it is an http or https address;
// every failure is ignored.
void openRenewLink(const LoginRp* dashboard, const UtilServices& services);

}  // namespace app
