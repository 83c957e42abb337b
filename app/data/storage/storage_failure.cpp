/*
 * Maps each StorageFailure to two constant texts, a translation key for the user and an English
 * cause for the log, through two switches of the same shape that need the same change when an
 * enumerator is added.
 */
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
      // Leaves the switch instead of returning, so that a value outside the enumerators also ends
      // in the general write failure.
      break;
  }
  return "storageWriteFailed";
}

const char* storageFailureCause(StorageFailure failure) {
  switch (failure) {
    case StorageFailure::kNone:
      return "";
    case StorageFailure::kTooLarge:
      return "the value is larger than the store can keep";
    case StorageFailure::kDiskFull:
      return "the disk is full";
    case StorageFailure::kNoAccess:
      return "the folder or the file may not be written";
    case StorageFailure::kWriteFailed:
      break;
  }
  return "the write failed";
}

}  // namespace app
