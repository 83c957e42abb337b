#pragma once

namespace app {

// Why a value could not be kept on disk, for the user to be told in their language.
enum class StorageFailure {
  kNone,
  kTooLarge,     // larger than the store can write and read back; nothing was written
  kDiskFull,     // the disk has no room left
  kNoAccess,     // the folder or the file may not be written
  kWriteFailed,  // any other failure of the write
};

// The translation key of the failure ("" for kNone).
const char* storageFailureKey(StorageFailure failure);
// The cause in words, for the log ("" for kNone).
const char* storageFailureCause(StorageFailure failure);

}  // namespace app
