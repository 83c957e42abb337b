#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "host/win32_window/host_window.h"
#include "host/window/window_process.h"
#include "messaging/message_bridge.h"

namespace host {
namespace {

using namespace std::chrono_literals;

// The engine's view controller stand-in: a plain child window; its first frame comes when the
// test says so.
class StandInController : public EngineViewController {
 public:
  StandInController(int width, int height)
      : bridge_([](std::function<void()> task) { task(); }), plugins_(bridge_.host()) {
    view_ = CreateWindowExW(0, L"STATIC", L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                            HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~StandInController() override {
    if (view_) DestroyWindow(view_);
  }
  bool HasEngine() const override { return true; }
  HWND ViewWindow() const override { return view_; }
  messaging::BinaryMessenger& Messenger() override { return bridge_.host(); }
  messaging::PluginRegistry& Plugins() override { return plugins_; }
  void SetNextFrameCallback(std::function<void()> cb) override { next_frame = std::move(cb); }
  void ForceRedraw() override { ++redraws; }
  void ReloadSystemFonts() override {}
  bool HandleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT*) override { return false; }

  std::function<void()> next_frame;
  int redraws = 0;

 private:
  messaging::MessageBridge bridge_;
  messaging::PluginRegistry plugins_;
  HWND view_ = nullptr;
};

// Runs the thread's messages until the condition holds or the time is up: a bound for a
// condition that never comes, generous for wine on a loaded machine.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// Runs the messages already queued for the thread.
void PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class HostWindowWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window needs a display driver; without one wine cannot make windows at all.
    HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!probe) GTEST_SKIP() << "wine has no display driver here (run under Xvfb)";
    DestroyWindow(probe);
  }

  // Each test's window has a mutex name of its own (the handle stays open for the process);
  // only the two-process test uses the program's.
  std::unique_ptr<HostWindow> MakeWindow(StandInController** controller, unsigned dpi = 96,
                                         bool program_mutex = false) {
    return std::unique_ptr<HostWindow>(
        MakeWindowAt(::operator new(sizeof(HostWindow)), controller, dpi, program_mutex));
  }

  // The window made in the given memory, which the test then owns.
  HostWindow* MakeWindowAt(void* memory, StandInController** controller, unsigned dpi = 96,
                           bool program_mutex = false) {
    auto* window = new (memory) HostWindow(
        EngineProject{L"data", {}},
        [controller](int w, int h, const EngineProject&) {
          auto made = std::make_unique<StandInController>(w, h);
          *controller = made.get();
          return made;
        },
        [this](messaging::BinaryMessenger&, std::function<void(std::function<void()>)> post) {
          poster = std::move(post);
        });
    window->SetDpiQuery([dpi](POINT) { return dpi; });
    if (!program_mutex) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string name = std::string("orvanta.test.") + test->name();
      window->SetInstanceMutexName(std::wstring(name.begin(), name.end()));
    }
    return window;
  }

  std::function<void(std::function<void()>)> poster;
};

TEST_F(HostWindowWin32Test, CreatedScaledHiddenUntilTheFirstFrame) {
  StandInController* controller = nullptr;
  auto window = MakeWindow(&controller, 144);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  HWND handle = window->GetHandle();
  ASSERT_NE(handle, nullptr);
  wchar_t class_name[64] = {};
  GetClassNameW(handle, class_name, 64);
  EXPECT_EQ(std::wstring(class_name), L"HOST_RUNNER_WIN32_WINDOW");
  RECT rect;
  GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.left, 15);
  EXPECT_EQ(rect.top, 15);
  EXPECT_EQ(rect.right - rect.left, 540);
  EXPECT_EQ(rect.bottom - rect.top, 1035);
  EXPECT_FALSE(IsWindowVisible(handle));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(GetParent(controller->ViewWindow()), handle);
  EXPECT_GE(controller->redraws, 1);
  controller->next_frame();
  EXPECT_TRUE(IsWindowVisible(handle));
  EXPECT_TRUE(poster != nullptr);
}

TEST_F(HostWindowWin32Test, CloseHidesAndTheProcessGoesOn) {
  StandInController* controller = nullptr;
  auto window = MakeWindow(&controller);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  window->SetQuitWhenClosed(true);
  window->ShowNormal();
  HWND handle = window->GetHandle();
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_FALSE(IsWindowVisible(handle));
  // No quit message was posted: the loop would go on.
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(HostWindowWin32Test, TasksFromAnotherThreadRunOnTheUiThreadInOrder) {
  StandInController* controller = nullptr;
  auto window = MakeWindow(&controller);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  std::vector<int> order;
  std::vector<DWORD> threads;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i)
      poster([&, i] {
        order.push_back(i);
        threads.push_back(GetCurrentThreadId());
      });
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 20; }));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(order[i], i);
  }
  for (DWORD id : threads) {
    EXPECT_EQ(id, GetCurrentThreadId());
  }
}

// The tunnel channel's poster is kept by its workers, which may post after the window is gone.
TEST_F(HostWindowWin32Test, ATaskPostedAfterTheWindowIsDestroyedNeverRuns) {
  StandInController* controller = nullptr;
  auto window = MakeWindow(&controller);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  ASSERT_TRUE(poster != nullptr);
  bool queued_ran = false;
  bool late_ran = false;
  bool after_end_ran = false;
  poster([&] { queued_ran = true; });  // queued at destruction: dropped
  DestroyWindow(window->GetHandle());
  EXPECT_EQ(window->GetHandle(), nullptr);
  poster([&] { late_ran = true; });
  PumpUntil([] { return false; }, 200ms);
  window.reset();
  // From another thread, as a worker would, once the window object itself is freed.
  std::thread worker([&] { poster([&] { after_end_ran = true; }); });
  worker.join();
  PumpPending();
  EXPECT_FALSE(queued_ran);
  EXPECT_FALSE(late_ran);
  EXPECT_FALSE(after_end_ran);
}

// A poster that reached into the window would find its memory reused once it is freed: here it
// is overwritten, so such a poster would follow garbage.
TEST_F(HostWindowWin32Test, APosterKeptPastTheWindowNeverReachesItsMemory) {
  StandInController* controller = nullptr;
  void* memory = ::operator new(sizeof(HostWindow));
  HostWindow* window = MakeWindowAt(memory, &controller);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  ASSERT_TRUE(poster != nullptr);
  window->~HostWindow();
  std::memset(memory, 0xA5, sizeof(HostWindow));
  bool ran = false;
  std::thread worker([&] { poster([&] { ran = true; }); });
  worker.join();
  PumpPending();
  ::operator delete(memory);
  EXPECT_FALSE(ran);
}

TEST_F(HostWindowWin32Test, ASecondInstanceShowsTheFirstAndExitsOne) {
  StandInController* controller = nullptr;
  auto window = MakeWindow(&controller, 96, /*program_mutex=*/true);
  ASSERT_TRUE(window->CreateOrActivate(L"Orvanta", {10, 10}, {360, 690}));
  HWND handle = window->GetHandle();
  EXPECT_FALSE(IsWindowVisible(handle));  // hidden, as in the tray

  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring second(path);
  second = second.substr(0, second.find_last_of(L"\\/") + 1) + L"host_window_second_instance.exe";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + second + L"\"";
  ASSERT_TRUE(CreateProcessW(second.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  // Our window must answer the other process's calls while it waits.
  ASSERT_TRUE(
      PumpUntil([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 120s));
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 1u);
  PumpUntil([&] { return IsWindowVisible(handle) != FALSE; });
  EXPECT_TRUE(IsWindowVisible(handle));
}

}  // namespace
}  // namespace host
