// The first picture of a stream as the window would receive it, for tests, the
// screenshot program and benchmarks. Runs the real worker for one cycle on a
// thread of its own and stops it at its next send.
#pragma once

#include <thread>

#include "video/worker.h"

namespace corvind::video::testing {

inline VideoFrame first_picture(Bytes stream) {
  auto [sender, receiver] = bounded_channel<VideoFrame>(kVideoChannelCapacity);
  std::thread decoder([s = std::move(sender), stream]() mutable { video_loop(s, stream, 1); });
  auto frame = receiver.receive();
  { auto gone = std::move(receiver); }  // the worker's next send fails and it ends
  decoder.join();
  return frame ? std::move(*frame) : VideoFrame{};
}

}  // namespace corvind::video::testing
