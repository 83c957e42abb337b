#include "app/logic/controllers/storage_notice.h"

#include <QDebug>
#include <QMetaObject>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/ui/ui_services.h"

namespace app {

StorageNotice::StorageNotice(Context& ctx) : ctx_(ctx) {
  // Called on the writer's thread as well as this one: the outcome reaches report() through
  // this object's event queue, which drops it if this object has gone.
  ctx_.get<SharedStore>().setFailureListener([this](StorageFailure failure) {
    QMetaObject::invokeMethod(
        this, [this, failure] { report(failure); }, Qt::QueuedConnection);
  });
}

StorageNotice::~StorageNotice() { ctx_.get<SharedStore>().setFailureListener(nullptr); }

void StorageNotice::report(StorageFailure failure) {
  if (failure == StorageFailure::kNone || failure == told_) {
    told_ = failure;
    return;
  }
  told_ = failure;
  qDebug() << "storage: a save failed:" << storageFailureCause(failure);
  const auto& translate = ctx_.get<UtilServices>().translate;
  if (Feedback* feedback = ctx_.find<Feedback>(); feedback && translate)
    feedback->showError(translate(storageFailureKey(failure)));
}

}  // namespace app
