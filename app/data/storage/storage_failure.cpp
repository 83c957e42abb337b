#include "app/data/storage/storage_failure.h"

namespace app {

const char* storageFailureKey(StorageFailure failure) {
  switch (failure) {
    case StorageFailure::kNone:
      return "";
    case StorageFailure::kTooLarge:
      return "storageTooLarge";
    case StorageFailure::kDiskFull:
      return "storageDiskFull";
    case StorageFailure::kNoAccess:
      return "storageNoAccess";
    case StorageFailure::kWriteFailed:
      break;
  }
  return "storageWriteFailed";
}

}  // namespace app
