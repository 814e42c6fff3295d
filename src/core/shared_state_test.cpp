/*
 * Tests the shared record and its helpers: its empty start, the one-shot takes that read and clear
 * in one step, StatusSink storing status and progress unclamped and asking for a repaint while the
 * lock is still held, and concurrent use from many threads. Repaints are counted and observed
 * through a GuiRecorder.
 */
#include "core/shared_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/testing/gui_recorder.h"

namespace corvind {
namespace {

TEST(SharedState, StartsEmpty) {
  auto shared = make_shared_state();
  auto s = lock_state(shared);
  EXPECT_EQ(s->status, "");
  EXPECT_EQ(s->progress, 0.0f);
  EXPECT_FALSE(s->busy || s->launched);
  EXPECT_FALSE(s->error || s->skin || s->ads[0] || s->ads[1] || s->event || s->device_code ||
               s->redeemed_code || s->signed_in);
  EXPECT_TRUE(s->optional_mods.empty());
}

TEST(SharedState, OneShotsAreTakenOnceAndTheLastPostWins) {
  auto shared = make_shared_state();
  {
    auto s = lock_state(shared);
    s->signed_in = account::Offline{"first"};
    s->signed_in = account::Offline{"second"};
    s->redeemed_code = "CODE";
    s->launched = true;
  }
  auto s = lock_state(shared);
  // The second assignment replaced the first, so the take returns the later value and clears the
  // slot.
  EXPECT_EQ(take_signed_in(*s), Account(account::Offline{"second"}));
  EXPECT_FALSE(take_signed_in(*s).has_value());
  EXPECT_EQ(take_redeemed_code(*s), "CODE");
  EXPECT_FALSE(take_redeemed_code(*s).has_value());
  EXPECT_TRUE(take_launched(*s));
  EXPECT_FALSE(take_launched(*s));
}

TEST(StatusSink, StoresUnclampedAndRepaintsWhileLocked) {
  auto shared = make_shared_state();
  auto recorder = std::make_shared<testing::GuiRecorder>();
  std::vector<bool> locked_at_repaint;
  // try_lock fails while set_status holds the lock, so each repaint records true.
  recorder->on_repaint = [&] { locked_at_repaint.push_back(!shared->lock.try_lock()); };
  const StatusSink sink{shared, testing::recording_gui(recorder)};

  sink("Descargando Minecraft (3/2)", 1.5f);
  {
    auto s = lock_state(shared);
    EXPECT_EQ(s->status, "Descargando Minecraft (3/2)");
    EXPECT_EQ(s->progress, 1.5f);
  }
  // The copy shares both handles, so calls through the StatusFn reach the same record and
  // recorder.
  const StatusFn as_callable = sink;
  as_callable("x", -0.25f);
  EXPECT_EQ(lock_state(shared)->progress, -0.25f);
  EXPECT_EQ(recorder->repaints(), 2u);
  EXPECT_EQ(locked_at_repaint, (std::vector<bool>{true, true}));
}

// The thrown exception unwinds the Locked, whose unique_lock releases the mutex, and the write
// made before it remains.
TEST(StatusSink, FailureWhileLockedLeavesTheRecordUsable) {
  auto shared = make_shared_state();
  try {
    auto s = lock_state(shared);
    s->status = "half";
    throw std::runtime_error("job failed");
  } catch (const std::runtime_error&) {
  }
  auto s = lock_state(shared);  // not poisoned, not deadlocked
  EXPECT_EQ(s->status, "half");
}

// Many writers at once: each call is one locked replacement (run under TSan).
TEST(StatusSink, ConcurrentCallsFromManyThreads) {
  auto shared = make_shared_state();
  auto recorder = std::make_shared<testing::GuiRecorder>();
  const StatusSink sink{shared, testing::recording_gui(recorder)};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // 8 threads × 200 calls gives 1600 status writes, each followed by one repaint.
      for (int i = 0; i < 200; ++i) sink(std::to_string(t), static_cast<float>(i) / 200);
    });
  // The main thread takes the lock at the same time, so writers and the frame side compete for the
  // lock.
  for (int i = 0; i < 200; ++i) {
    auto s = lock_state(shared);
    (void)take_launched(*s);
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(recorder->repaints(), 1600u);
  // Every writer stores one digit, so any status other than a single character would mean a torn
  // write.
  EXPECT_EQ(lock_state(shared)->status.size(), 1u);
}

}  // namespace
}  // namespace corvind
