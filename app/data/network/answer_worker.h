#pragma once

#include "app/core/utils/worker.h"

namespace app {

// The lane of the answers other than the dashboard (the notification list, messages, device
// lists): a thread of its own, so that a large or hostile one never holds up the dashboard's
// read and store, which keep the Context's Worker. Lives in the Context.
class AnswerWorker : public Worker {};

}  // namespace app
