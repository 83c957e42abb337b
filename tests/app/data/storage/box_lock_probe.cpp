// Opens a box in a process of its own: exit code 0 when opened, 3 when the box is locked,
// 4 on any other failure. Usage: box_lock_probe <folder> <box name>
#include <cstdio>

#include "app/data/storage/box/box_store.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  try {
    app::BoxStore store(QString::fromLocal8Bit(argv[1]));
    store.open(argv[2]);
    return 0;
  } catch (const app::BoxLockedError&) {
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 4;
  }
}
