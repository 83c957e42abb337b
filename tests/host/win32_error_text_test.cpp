/*
 * Exercises a failure helper that stores a message through an optional pointer, appends the
 * calling thread's last Windows error in decimal on request, and returns false with or without a
 * place for the text.
 */
#include "host/win32_error_text.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/platform/sim/sim_windows.h"

namespace host {
namespace {

TEST(Win32ErrorText, SetsMessageWithOrWithoutTheLastError) {
  platform::SimWindows windows;
  // The largest 32-bit value exposes the sign handling: printed as signed it would read -1.
  windows.SetLastError(4294967295u);  // printed unsigned
  std::string text = "old";
  EXPECT_FALSE(Win32ErrorText(windows, &text, "could not open", true));
  EXPECT_EQ(text, "could not open (win32 error 4294967295)");
  EXPECT_FALSE(Win32ErrorText(windows, &text, "plain", false));
  EXPECT_EQ(text, "plain");
}

TEST(Win32ErrorText, WithoutErrorTextStillReturnsFalse) {
  platform::SimWindows windows;
  windows.SetLastError(5);
  EXPECT_FALSE(Win32ErrorText(windows, nullptr, "ignored", true));
  EXPECT_EQ(windows.LastError(), 5u);
}

TEST(Win32ErrorText, ReadsTheCallingThreadsError) {
  platform::SimWindows windows;
  windows.SetLastError(2);
  std::string text;
  // Joining before the read keeps text free of a data race. The worker's 1460 must leave the main
  // thread's 2 in place.
  std::thread([&] {
    windows.SetLastError(1460);
    Win32ErrorText(windows, &text, "timed out", true);
  }).join();
  EXPECT_EQ(text, "timed out (win32 error 1460)");
  Win32ErrorText(windows, &text, "missing", true);
  EXPECT_EQ(text, "missing (win32 error 2)");
}

}  // namespace
}  // namespace host
