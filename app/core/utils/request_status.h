#pragma once

#include "app/core/constant/enums.h"

namespace app {

// LOADING or SUCCESS.
inline bool isLoadingOrConnected(ReqStatus status) {
  return status == ReqStatus::LOADING || status == ReqStatus::SUCCESS;
}

}  // namespace app
