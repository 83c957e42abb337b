/*
 * Turns an AWG connect error into one line of text, appending the error's detail for each failure
 * kind it knows.
 */
#include "host/awg/awg_failure.h"

namespace host {

std::string AwgFailureText(const AwgError& error) {
  switch (error.failure) {
    case AwgFailure::kConfigNotWritten:
      return "AWG could not write its config: " + error.detail;
    case AwgFailure::kTunnelNotStarted:
    case AwgFailure::kNoAdapter:
      return "AWG tunnel failed: " + error.detail;
  }
  return "AWG connect failed";
}

}  // namespace host
