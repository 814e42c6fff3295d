#include "video/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "video/stream.h"

namespace corvind::video {
namespace {

// Waits without sleeping for a condition another thread will make true.
template <class F>
void spin_until(F done) {
  while (!done()) std::this_thread::yield();
}

TEST(VideoChannel, TwoMessagesWaitAndTheThirdSendWaitsForTheReceiver) {
  auto [sender, receiver] = bounded_channel<int>(kVideoChannelCapacity);
  std::atomic<int> sent{0};
  std::thread producer([&, s = std::move(sender)]() mutable {
    for (int i = 1; i <= 3; ++i) {
      if (s.send(i)) ++sent;
    }
  });
  // Two sends have returned (the count follows each return, so wait for it
  // and not only for the queue); the channel is full, so the third cannot.
  spin_until([&] { return receiver.waiting() == 2 && sent.load() >= 2; });
  EXPECT_EQ(sent.load(), 2);
  EXPECT_EQ(receiver.try_receive(), 1);
  producer.join();
  EXPECT_EQ(sent.load(), 3);
  EXPECT_EQ(receiver.try_receive(), 2);
  EXPECT_EQ(receiver.try_receive(), 3);
  EXPECT_EQ(receiver.try_receive(), std::nullopt);  // never waits
  EXPECT_EQ(receiver.receive(), std::nullopt);      // the sender is gone
}

TEST(VideoChannel, SendFailsOnceTheReceiverIsDropped) {
  auto [sender, receiver] = bounded_channel<int>(kVideoChannelCapacity);
  std::atomic<bool> blocked_result{true};
  std::optional<Receiver<int>> held(std::move(receiver));
  std::thread producer([&, s = std::move(sender)]() mutable {
    s.send(1);
    s.send(2);
    blocked_result = s.send(3);  // waits until the receiver goes
    EXPECT_FALSE(s.send(4));     // and every later send fails at once
  });
  spin_until([&] { return held->waiting() == 2; });
  held.reset();
  producer.join();
  EXPECT_FALSE(blocked_result.load());
}

// Reads pictures from a worker looping over the embedded stream.
TEST(VideoWorker, LoopsOverTheStreamAndStopsWhenTheReceiverGoes) {
  auto [sender, receiver] = bounded_channel<VideoFrame>(kVideoChannelCapacity);
  std::thread worker(video_worker, std::move(sender));
  std::optional<VideoFrame> first;
  bool last_of_cycle_differs = false;
  for (int n = 0; n <= 240; ++n) {
    auto frame = receiver.receive();
    ASSERT_TRUE(frame) << "picture " << n;
    ASSERT_EQ(frame->sharp.width, 1280);
    ASSERT_EQ(frame->sharp.height, 720);
    ASSERT_EQ(frame->blurred.width, 320);
    ASSERT_EQ(frame->blurred.height, 180);
    if (n == 0) first = std::move(frame);
    if (n == 239) last_of_cycle_differs = frame->sharp.rgba != first->sharp.rgba;
    // Picture 240 is the first of the next cycle: the IDR picture again.
    if (n == 240) {
      EXPECT_EQ(frame->sharp.rgba, first->sharp.rgba);
      EXPECT_EQ(frame->blurred.rgba, first->blurred.rgba);
    }
  }
  EXPECT_TRUE(last_of_cycle_differs);
  { auto gone = std::move(receiver); }
  worker.join();  // the worker's next send failed and it ended
}

TEST(VideoWorker, UndecodableUnitsAreSkipped) {
  // Start codes around bytes that are no H.264: every unit fails to decode,
  // the cycle still ends and nothing is sent.
  const std::vector<std::uint8_t> junk = {0,    0,    0,    1, 0x65, 0xFF, 0x13, 0,    0,   1,
                                          0x41, 0x9A, 0x77, 0, 0,    1,    0x67, 0x00, 0x01};
  auto [sender, receiver] = bounded_channel<VideoFrame>(kVideoChannelCapacity);
  EXPECT_TRUE(video_loop(sender, junk, 2));
  EXPECT_EQ(receiver.try_receive().has_value(), false);
}

}  // namespace
}  // namespace corvind::video
