/*
 * Runs the Linux host window under a real Qt event loop, with a small shared library in the place
 * of the application. The fixture lays out a data folder in a temporary directory and the window
 * is started from it. The tests follow a window through a failed start, the first frame, closing
 * and reopening, and then the tasks that are handed to it through its poster. Posted tasks run
 * only when the test's own thread turns the loop, so the waits do the work as well as the timing.
 */
#include "host/linux/qt_host_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "host/window/window_process.h"
#include "messaging/qt/qt_ui_thread.h"

namespace host {
namespace {

class QtHostWindowTest : public ::testing::Test {
 protected:
  // QFile::copy does not overwrite, so a second call within one test keeps the library copied by
  // the first. Without the library the data folder still exists, and the start fails for lack of
  // the library alone.
  messaging::EngineProject project(std::vector<std::string> args = {}, bool withApp = true) {
    QDir(dir.path()).mkpath("data");
    if (withApp) QFile::copy(STANDIN_APP, dir.path() + "/data/app.so");
    messaging::EngineProject p;
    p.data_folder = (dir.path() + "/data").toStdString();
    p.entrypoint_arguments = std::move(args);
    return p;
  }
  // Outlives the windows, which are locals of the test bodies, so the folder is still there while
  // a window uses it.
  QTemporaryDir dir;
};

TEST_F(QtHostWindowTest, WithoutTheApplicationLibraryTheWindowIsNotMade) {
  QtHostWindow window(project({}, /*withApp=*/false));
  EXPECT_FALSE(window.CreateAndStart(10, 10, 360, 690));
  EXPECT_FALSE(window.isVisible());
}

TEST_F(QtHostWindowTest, AnApplicationThatRefusesToStartFailsTheStart) {
  QtHostWindow window(project({"--refuse"}));
  EXPECT_FALSE(window.CreateAndStart(10, 10, 360, 690));
}

TEST_F(QtHostWindowTest, ShowsAfterTheFirstFrameAndClosingOnlyHides) {
  // The second argument is U+0641 in UTF-8, two bytes for one letter, so the label text compared
  // below also shows that arguments cross into the library without being re-encoded.
  QtHostWindow window(project({"--x", "\xD9\x81"}));
  ASSERT_TRUE(window.CreateAndStart(10, 10, 360, 690));
  EXPECT_EQ(window.windowTitle(), "Orvanta");
  EXPECT_FALSE(window.isVisible());  // not before the engine's first frame
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 10000));
  auto* label = window.findChild<QLabel*>("standinLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("--x \xD9\x81"));
  EXPECT_EQ(window.size(), QSize(360, 690));

  window.close();
  EXPECT_FALSE(window.isVisible());
  // With this attribute Qt would delete the window on close, and this window is a local variable
  // that is used again below.
  EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
  // The process goes on: the loop still runs tasks after the close.
  bool ran = false;
  window.UiPoster()([&] { ran = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
  window.show();
  EXPECT_TRUE(window.isVisible());
}

// The poster is the one the tunnel channel's workers are given.
TEST_F(QtHostWindowTest, TasksFromOtherThreadsRunOnTheUiThreadInOrder) {
  QtHostWindow window(project());
  ASSERT_TRUE(window.CreateAndStart(10, 10, 360, 690));
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  // The worker owns a copy of the poster. Each task takes i by value, because the loop has moved
  // on by the time the task runs.
  std::thread worker([&, post = window.UiPoster()] {
    for (int i = 0; i < 50; ++i)
      post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
  });
  worker.join();
  // The vectors need no lock: the worker only posts, and the tasks that fill them run on this
  // thread while it waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 50; }, 10000));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(order[i], i);
  }
  for (const auto& id : threads) {
    EXPECT_EQ(id, std::this_thread::get_id());
  }
}

// A worker keeps its poster past the window: what it posts then is dropped, and the poster
// reaches nothing of the freed window.
TEST_F(QtHostWindowTest, APosterKeptPastTheWindowDropsItsTasks) {
  auto window = std::make_unique<QtHostWindow>(project());
  ASSERT_TRUE(window->CreateAndStart(10, 10, 360, 690));
  UiThreadPoster post = window->UiPoster();
  bool queued_ran = false;
  bool late_ran = false;
  post([&] { queued_ran = true; });  // still queued when the window goes: dropped
  window.reset();
  std::thread worker([&] { post([&] { late_ran = true; }); });
  worker.join();
  // Gives a task that was still pending its chance to run, so the flags below show dropped tasks
  // and not merely late ones.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(queued_ran);
  EXPECT_FALSE(late_ran);
}

TEST(QtUiThreadTest, ATaskPostedAfterTheQueueIsGoneNeverRuns) {
  bool ran = false;
  std::function<void(messaging::UiTaskQueue::Task)> poster;
  {
    messaging::QtUiThread ui;
    poster = ui.Poster();
    poster([&] { ran = true; });  // queued, then dropped with the queue
  }
  poster([&] { ran = true; });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace host
