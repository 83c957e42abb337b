// A GoogleTest program whose middle test ends the process in the way ORVANTA_PROBE_END names:
// "crash" (an access violation), "exit0" (a clean exit code from inside a test), "fail" (an
// ordinary failed test) or "hang" (never ends, for a run that is stopped from outside). Without it
// every test passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string end_mode() {
  const char* mode = std::getenv("ORVANTA_PROBE_END");
  return mode ? mode : "";
}

TEST(WineRunProbe, First) { SUCCEED(); }

TEST(WineRunProbe, Middle) {
  const std::string mode = end_mode();
  if (mode == "crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (mode == "exit0") {
    std::_Exit(0);
  } else if (mode == "fail") {
    FAIL() << "failed on purpose";
  } else if (mode == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

TEST(WineRunProbe, Last) { SUCCEED(); }

}  // namespace
