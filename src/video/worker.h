// The background-video thread: decodes the embedded H.264 stream over and over
// and sends every picture, with its blurred copy, to the GUI thread. It keeps no
// clock (the window paces the pictures) and touches nothing but its decoder,
// the stream and the channel. Runs on its own detached thread.
#pragma once

#include "video/channel.h"
#include "video/frame.h"
#include "video/nal.h"

namespace corvind::video {

inline constexpr std::size_t kVideoChannelCapacity = 2;

// Loops over the embedded stream until the receiver is gone or no decoder can
// be set up.
void video_worker(Sender<VideoFrame> frames);

// The same over any Annex B stream; `cycles` bounds the loop (0: for ever), for
// tests and benchmarks. False when it ended because no decoder could be set up.
bool video_loop(Sender<VideoFrame>& frames, Bytes stream, int cycles = 0);

}  // namespace corvind::video
