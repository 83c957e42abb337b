/*
 * Makes the stops that reads poll: each kind has one shared flag, and the session side is a change
 * counter.
 */
#include "app/data/network/read_stop.h"

#include "app/core/context.h"
#include "app/data/storage/process_values.h"

namespace app {

ReadStop ReadStops::begin(ReadKind kind) {
  auto& latest = latest_[static_cast<int>(kind)];
  // Raised before it is replaced: the older read's stop holds the same flag and sees it turn true.
  if (latest) latest->store(true);
  latest = std::make_shared<std::atomic<bool>>(false);
  return ReadStop(latest, ctx_.get<ProcessValues>().sessionChanges());
}

ReadStop ReadStops::session() { return ReadStop({}, ctx_.get<ProcessValues>().sessionChanges()); }

}  // namespace app
