// A core source that reaches up into storage.
#include "app/data/storage/shared_store.h"
