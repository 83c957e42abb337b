// A library that leaves "<its own path>.loaded" behind once anything loads it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

__attribute__((constructor)) static void MarkLoaded(void) {
  Dl_info info;
  if (!dladdr((void*)&MarkLoaded, &info) || !info.dli_fname) return;
  char path[4096];
  snprintf(path, sizeof path, "%s.loaded", info.dli_fname);
  FILE* file = fopen(path, "w");
  if (file) fclose(file);
}
