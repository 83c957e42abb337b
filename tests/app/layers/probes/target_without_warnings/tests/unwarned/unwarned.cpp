// Returns 0 beside an unread local, which compilers can warn about.
int probeUnwarned() {
  int unused = 0;
  return 0;
}
