#include "video/worker.h"

#include <vector>

#include "video/h264.h"
#include "video/stream.h"

namespace corvind::video {

namespace {

enum class Cycle { Done, ReceiverGone, NoDecoder };

// A picture whose planes are all there; the decoder sometimes reports a ready
// buffer without them.
std::optional<YuvPicture> complete(const corvind_h264_picture& p) {
  if (!p.planes[0] || !p.planes[1] || !p.planes[2]) return std::nullopt;
  YuvPicture picture;
  for (int i = 0; i < 3; ++i) picture.planes[i] = p.planes[i];
  picture.strides[0] = p.strides[0];
  picture.strides[1] = p.strides[1];
  picture.width = p.width;
  picture.height = p.height;
  return picture;
}

// The picture one unit gave, straight away or out of the decoder's buffer.
std::optional<YuvPicture> decode_unit(corvind_h264* decoder, Bytes unit) {
  corvind_h264_picture out{};
  if (corvind_h264_decode(decoder, unit.data(), static_cast<int>(unit.size()), &out) != 0) {
    return std::nullopt;
  }
  if (out.ready != 0) return complete(out);
  int remaining = 0;
  if (corvind_h264_remaining(decoder, &remaining) != 0 || remaining == 0) return std::nullopt;
  if (corvind_h264_flush(decoder, &out) != 0 || out.ready == 0) return std::nullopt;
  return complete(out);
}

// What is left in the decoder at the end of the stream, converted at once: the
// planes are the decoder's and change with the next flush.
std::optional<std::vector<VideoFrame>> drain(corvind_h264* decoder) {
  int remaining = 0;
  if (corvind_h264_remaining(decoder, &remaining) != 0) return std::nullopt;
  std::vector<VideoFrame> frames;
  for (int i = 0; i < remaining; ++i) {
    corvind_h264_picture out{};
    if (corvind_h264_flush(decoder, &out) != 0) return std::nullopt;
    if (auto picture = complete(out)) frames.push_back(video_frame_background(*picture));
  }
  return frames;
}

Cycle one_cycle(Sender<VideoFrame>& frames, Bytes stream) {
  corvind_h264* decoder = corvind_h264_open();
  if (!decoder) return Cycle::NoDecoder;
  std::size_t cursor = 0;
  while (const auto unit = next_nal_unit(stream, &cursor)) {
    const auto picture = decode_unit(decoder, *unit);
    if (picture && !frames.send(video_frame_background(*picture))) {
      corvind_h264_close(decoder);
      return Cycle::ReceiverGone;
    }
  }
  if (auto rest = drain(decoder)) {
    for (auto& frame : *rest) {
      if (!frames.send(std::move(frame))) {
        corvind_h264_close(decoder);
        return Cycle::ReceiverGone;
      }
    }
  }
  corvind_h264_close(decoder);
  return Cycle::Done;
}

}  // namespace

bool video_loop(Sender<VideoFrame>& frames, Bytes stream, int cycles) {
  for (int n = 0; cycles == 0 || n < cycles; ++n) {
    switch (one_cycle(frames, stream)) {
      case Cycle::Done:
        break;
      case Cycle::ReceiverGone:
        return true;
      case Cycle::NoDecoder:
        return false;
    }
  }
  return true;
}

void video_worker(Sender<VideoFrame> frames) {
  video_loop(frames, background_stream());
}

}  // namespace corvind::video
