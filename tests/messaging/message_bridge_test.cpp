/*
 * Tests the bridge between an app side and a host side, first with raw bytes and then through
 * method channels. The test's own thread acts as the UI thread: Send only queues work, and
 * handlers and reply callbacks run when the test turns the loop with RunUntil or RunPending. Later
 * cases answer from worker threads, starve the decoder of memory, and destroy the bridge while a
 * reply is still held or under way.
 */
#include "messaging/message_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "messaging/method_channel.h"
#include "messaging/ui_event_loop.h"
#include "tests/messaging/allocation_meter.h"
#include "tests/support/gate.h"

namespace {

using namespace std::chrono_literals;
using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::MethodCall;
using messaging::MethodChannel;
using messaging::MethodError;
using messaging::MethodReply;
using messaging::MethodResult;
using messaging::NotImplementedReply;

class MessageBridgeTest : public ::testing::Test {
 protected:
  messaging::UiEventLoop loop;
  // Declared after the loop, so it is destroyed before it; optional so that a test can tear it
  // down early with reset().
  std::optional<messaging::MessageBridge> bridge{std::in_place, loop.Poster()};
};

TEST_F(MessageBridgeTest, DeliversACopyOnTheUiThreadAndRepliesOnce) {
  const auto ui_thread = std::this_thread::get_id();
  std::vector<uint8_t> received;
  bridge->host().SetMessageHandler("ch", [&](const uint8_t* m, size_t n, messaging::BinaryReply r) {
    EXPECT_EQ(std::this_thread::get_id(), ui_thread);
    received.assign(m, m + n);
    const uint8_t answer[] = {9};
    r(answer, 1);
    r(answer, 1);  // a second answer is ignored
  });
  std::vector<uint8_t> message{1, 2, 3};
  int replies = 0;
  bridge->app().Send("ch", message.data(), message.size(), [&](const uint8_t* d, size_t n) {
    ++replies;
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(d[0], 9);
  });
  message.assign({7, 7, 7});  // the messenger copied the bytes at Send
  EXPECT_TRUE(loop.RunUntil([&] { return replies == 1; }, 5s));
  // RunUntil stops at the first reply, so the queue is run once more to let a wrongly sent second
  // one arrive before the count is checked.
  loop.RunPending();
  EXPECT_EQ(received, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(replies, 1);
}

TEST_F(MessageBridgeTest, UnhandledChannelAndDroppedReplyAnswerWithNoBytes) {
  std::vector<size_t> sizes;
  auto record = [&](const uint8_t*, size_t n) { sizes.push_back(n); };
  bridge->app().Send("nobody", nullptr, 0, record);
  // The reply object is destroyed uncalled when this handler returns, and that alone has to
  // produce the empty answer.
  bridge->host().SetMessageHandler("drops", [](const uint8_t*, size_t, messaging::BinaryReply) {});
  bridge->app().Send("drops", nullptr, 0, record);
  EXPECT_TRUE(loop.RunUntil([&] { return sizes.size() == 2; }, 5s));
  EXPECT_EQ(sizes, (std::vector<size_t>{0, 0}));
}

TEST_F(MessageBridgeTest, AcceptsAReplyFromAnotherThread) {
  std::thread worker;
  bridge->host().SetMessageHandler("slow", [&](const uint8_t*, size_t, messaging::BinaryReply r) {
    // The worker takes its own copy of the reply, since the handler may return before the thread
    // gets to answer.
    worker = std::thread([r] {
      const uint8_t answer[] = {5};
      r(answer, 1);
    });
  });
  const auto ui_thread = std::this_thread::get_id();
  bool replied = false;
  bridge->app().Send("slow", nullptr, 0, [&](const uint8_t*, size_t) {
    EXPECT_EQ(std::this_thread::get_id(), ui_thread);
    replied = true;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return replied; }, 5s));
  // A std::thread that is still joinable when destroyed ends the program, so the join has to come
  // before the end of the test.
  worker.join();
}

TEST_F(MessageBridgeTest, ReplyAfterTheMessengerIsGoneIsDropped) {
  messaging::BinaryReply kept;
  bridge->host().SetMessageHandler(
      "late", [&](const uint8_t*, size_t, messaging::BinaryReply r) { kept = std::move(r); });
  bool replied = false;
  bridge->app().Send("late", nullptr, 0, [&](const uint8_t*, size_t) { replied = true; });
  EXPECT_TRUE(loop.RunUntil([&] { return static_cast<bool>(kept); }, 5s));
  bridge.reset();
  std::thread([&] {
    const uint8_t answer[] = {1};
    kept(answer, 1);
    // Clearing it here makes the held reply be destroyed off the UI thread too, after the
    // messenger has gone.
    kept = nullptr;
  }).join();
  // Gives an answer that was queued by mistake its chance to run; without this the check below
  // would pass regardless.
  loop.RunPending();
  EXPECT_FALSE(replied);
}

TEST_F(MessageBridgeTest, MethodChannelCarriesEveryKindOfReply) {
  MethodChannel host_side(bridge->host(), "quillet/channeling");
  MethodChannel app_side(bridge->app(), "quillet/channeling");
  host_side.SetMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> r) {
    if (call.method == "ok") r->Success(EncodableList{int64_t{1}, int64_t{2}});
    if (call.method == "fail") r->Error("bad_args", "expects [x]");
    // anything else: the dropped result answers "not implemented"
  });
  std::vector<MethodReply> replies;
  // The checks below index replies by position, so they also rely on answers arriving in the order
  // of the calls.
  for (const char* m : {"ok", "fail", "other"}) {
    app_side.InvokeMethod(m, {}, [&](MethodReply r) { replies.push_back(std::move(r)); });
  }
  ASSERT_TRUE(loop.RunUntil([&] { return replies.size() == 3; }, 5s));
  EXPECT_EQ(std::get<EncodableValue>(replies[0]),
            EncodableValue(EncodableList{int64_t{1}, int64_t{2}}));
  EXPECT_EQ(std::get<MethodError>(replies[1]).message, "expects [x]");
  EXPECT_TRUE(std::holds_alternative<NotImplementedReply>(replies[2]));
}

TEST_F(MessageBridgeTest, MalformedCallIsAnsweredNotImplemented) {
  MethodChannel host_side(bridge->host(), "c");
  bool handler_ran = false;
  host_side.SetMethodCallHandler(
      [&](const MethodCall&, std::unique_ptr<MethodResult>) { handler_ran = true; });
  // Optional tells "no answer yet" apart from an answer of zero bytes, which is how "not
  // implemented" looks to a raw sender.
  std::optional<size_t> reply_size;
  const uint8_t junk[] = {42, 42};
  bridge->app().Send("c", junk, sizeof junk, [&](const uint8_t*, size_t n) { reply_size = n; });
  ASSERT_TRUE(loop.RunUntil([&] { return reply_size.has_value(); }, 5s));
  EXPECT_EQ(*reply_size, 0u);
  EXPECT_FALSE(handler_ran);
}

// A call or a reply that runs out of memory while it is decoded is answered the way undecodable
// bytes are: the call as not implemented, the reply as malformed.
TEST_F(MessageBridgeTest, DecodingThatRunsOutOfMemoryIsAnsweredAsUndecodable) {
  // Twice the 32 KiB limit used below, so the text cannot be decoded into a single block while the
  // meter is in place.
  const std::string big(64 * 1024, 'b');
  MethodChannel host_side(bridge->host(), "c");
  MethodChannel app_side(bridge->app(), "c");
  bool handler_ran = false;
  host_side.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> r) {
    handler_ran = true;
    // "echo" returns the big text without being sent it, so its call stays small and only the
    // reply is costly to decode.
    r->Success(call.method == "echo" ? EncodableValue(big) : EncodableValue());
  });
  struct Case {
    const char* name;
    const char* method;
    EncodableValue args;
    // Run 0 delivers the call to the host side and run 1 delivers the reply to the app side.
    // "take" carries the text in its arguments and is starved in run 0; "echo" gets it back and is
    // starved in run 1.
    size_t starved_run;  // which run of the loop decodes the big text
    bool handler_runs;
    bool malformed_reply;
  };
  for (const auto& c : std::vector<Case>{{"call", "take", EncodableList{big}, 0, false, false},
                                         {"reply", "echo", {}, 1, true, true}}) {
    SCOPED_TRACE(c.name);
    handler_ran = false;
    std::optional<MethodReply> reply;
    app_side.InvokeMethod(c.method, c.args, [&](MethodReply r) { reply = std::move(r); });
    for (size_t run = 0; run < 3; ++run) {
      // The run that decodes the big text plays an allocator that cannot give 32 KiB at once.
      std::optional<messaging_test::AllocationMeter> starve;
      // Placed after InvokeMethod so that encoding the call is not limited. The total is left
      // unlimited and only the single request size is capped, so small allocations still succeed.
      // The meter goes at the end of this pass, before the next run.
      if (run == c.starved_run)
        starve.emplace(messaging_test::AllocationMeter::kUnlimited, 32 * 1024);
      EXPECT_NO_THROW(loop.RunPending());
      if (starve) {
        // Proves that the limit was really hit; otherwise the case could pass without any
        // allocation having failed.
        EXPECT_TRUE(starve->refused()) << "run " << run;
      }
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(handler_ran, c.handler_runs);
    if (c.malformed_reply) {
      ASSERT_TRUE(std::holds_alternative<MethodError>(*reply));
      EXPECT_EQ(std::get<MethodError>(*reply).code, "malformed_reply");
    } else {
      EXPECT_TRUE(std::holds_alternative<NotImplementedReply>(*reply));
    }
  }
}

// A reply from a worker that has passed the messenger's liveness check when the window, its
// messenger and its UI queue are torn down: it holds what it still calls, so it lands in a queue
// that drops it instead of in freed memory.
TEST(MessageBridgeLifetime, AReplyRacingTheTeardownHoldsWhatItCalls) {
  // On the heap, as a window is: its memory goes with it.
  auto loop = std::make_unique<messaging::UiEventLoop>();
  const auto ui_thread = std::this_thread::get_id();
  // Declared before the bridge, whose post function refers to it, and still alive when the worker
  // is joined.
  test_support::Gate posting;  // the reply, inside the post to the UI thread
  std::optional<messaging::MessageBridge> bridge(
      std::in_place,
      [&posting, ui_thread, post = loop->Poster()](messaging::MessageBridge::Task t) {
        // Only posts from other threads stop at the gate. The Send below posts from this thread,
        // which would otherwise block itself before it could open the gate.
        if (std::this_thread::get_id() != ui_thread) posting.Pass();
        post(std::move(t));
      });
  messaging::BinaryReply kept;
  bridge->host().SetMessageHandler(
      "slow", [&](const uint8_t*, size_t, messaging::BinaryReply r) { kept = std::move(r); });
  bool replied = false;
  bridge->app().Send("slow", nullptr, 0, [&](const uint8_t*, size_t) { replied = true; });
  ASSERT_TRUE(loop->RunUntil([&] { return static_cast<bool>(kept); }, 5s));

  // Moved rather than copied, so that the worker's reply, and not one kept by the test, is what
  // holds everything the call still needs.
  std::thread worker([reply = std::move(kept)] {
    const uint8_t answer[] = {1};
    reply(answer, 1);
  });
  // The order from here makes the race repeatable: the worker is inside the post before the bridge
  // and then the loop are destroyed, and only afterwards does the gate let it go on. Opening the
  // gate earlier could let the reply be queued before the teardown.
  ASSERT_TRUE(posting.WaitForArrivals(1));
  bridge.reset();
  loop.reset();
  posting.Open();
  worker.join();
  EXPECT_FALSE(replied);
}

}  // namespace
