// The background video against ffmpeg. Each round the launcher's video thread
// decodes the built-in stream once (240 pictures: OpenH264, BT.601 conversion to
// RGBA and blur_background), and `ffmpeg -threads 1` decodes the same stream to
// raw RGBA, alternating who goes first; both on one thread. Then
// blur_background alone against the straightforward filter on a real picture.
//
//   video_bench STREAM.h264 [ROUNDS]   (default 5; prints medians and ratios)
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "timing.h"
#include "video/blur.h"
#include "video/h264.h"
#include "video/stream.h"
#include "video/testing/first_picture.h"
#include "video/testing/reference_blur.h"
#include "video/worker.h"

using namespace corvind;
using corvind::bench::Clock;
using corvind::bench::median;
using corvind::bench::seconds_since;

namespace {

constexpr int kPictures = 240;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Cycle {
  double wall = 0, cpu = 0;  // of the video thread
  int pictures = 0;
};

Cycle one_cycle() {
  auto [sender, receiver] = video::bounded_channel<video::VideoFrame>(video::kVideoChannelCapacity);
  Cycle cycle;
  std::thread worker([&, s = std::move(sender)]() mutable {
    const auto start = Clock::now();
    const double cpu0 = thread_cpu_seconds();
    video::video_loop(s, video::background_stream(), 1);
    cycle.cpu = thread_cpu_seconds() - cpu0;
    cycle.wall = seconds_since(start);
  });
  while (receiver.receive()) ++cycle.pictures;  // dropped at once, as fast as they come
  worker.join();
  return cycle;
}

double ffmpeg_seconds(const std::string& stream) {
  const std::string command = format(
      "ffmpeg -hide_banner -loglevel error -threads 1 -filter_threads 1 -i '{}' -f rawvideo "
      "-pix_fmt rgba -y /dev/null",
      stream);
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    std::exit(1);
  }
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return std::fprintf(stderr, "usage: video_bench STREAM.h264 [ROUNDS]\n"), 1;
  const std::string stream = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  std::vector<double> ours_wall, ours_cpu, theirs;
  for (int r = 0; r < rounds; ++r) {
    Cycle c;
    if (r % 2 == 0) {
      c = one_cycle();
      theirs.push_back(ffmpeg_seconds(stream));
    } else {
      theirs.push_back(ffmpeg_seconds(stream));
      c = one_cycle();
    }
    if (c.pictures != kPictures) {
      std::fprintf(stderr, "one cycle gave %d pictures, not %d\n", c.pictures, kPictures);
      return 1;
    }
    ours_wall.push_back(c.wall);
    ours_cpu.push_back(c.cpu);
  }
  const double ours_ms = median(ours_wall) / kPictures * 1e3;
  const double cpu_ms = median(ours_cpu) / kPictures * 1e3;
  const double ffmpeg_ms = median(theirs) / kPictures * 1e3;
  std::printf("video: %d rounds of %d pictures, medians per picture\n", rounds, kPictures);
  std::printf("  launcher (decode + RGBA + blur, 1 thread): %.2f ms wall, %.2f ms CPU\n", ours_ms,
              cpu_ms);
  std::printf("  ffmpeg -threads 1 (decode + RGBA):         %.2f ms wall (process included)\n",
              ffmpeg_ms);
  std::printf("  ratio launcher / ffmpeg: %.2f (goal: at most 1.3)\n", ours_ms / ffmpeg_ms);
  std::printf("  share of one core at 24 pictures per second: %.1f %% (goal: under 15 %%)\n",
              cpu_ms * 24 / 10);

  // Where the time goes: decoding alone, then the two steps on a real picture.
  std::vector<double> decode;
  for (int r = 0; r < rounds; ++r) {
    corvind_h264* decoder = corvind_h264_open();
    if (!decoder) return std::fprintf(stderr, "no decoder\n"), 1;
    const double cpu0 = thread_cpu_seconds();
    std::size_t cursor = 0;
    const video::Bytes bytes = video::background_stream();
    while (const auto unit = video::next_nal_unit(bytes, &cursor)) {
      corvind_h264_picture out{};
      corvind_h264_decode(decoder, unit->data(), static_cast<int>(unit->size()), &out);
    }
    decode.push_back(thread_cpu_seconds() - cpu0);
    corvind_h264_close(decoder);
  }
  std::vector<std::uint8_t> planes[3];
  video::YuvPicture yuv;
  {
    // The conversion costs the same whatever the samples: flat planes serve.
    planes[0].assign(1280 * 720, 120);
    planes[1].assign(640 * 360, 100);
    planes[2].assign(640 * 360, 150);
    for (int i = 0; i < 3; ++i) yuv.planes[i] = planes[i].data();
    yuv.strides[0] = 1280;
    yuv.strides[1] = 640;
    yuv.width = 1280;
    yuv.height = 720;
  }
  // The conversion alone, and the conversion with the blur as the video thread
  // makes them: each row blurred as soon as it is converted. One result lives
  // at a time: with two, the allocator gives the top of the heap back and every
  // round would time fresh pages instead of the work.
  std::vector<double> convert, frame;
  for (int r = 0; r < std::max(rounds, 5) * 4; ++r) {
    double cpu0 = thread_cpu_seconds();
    video::yuv_to_rgba(yuv);
    convert.push_back(thread_cpu_seconds() - cpu0);
    cpu0 = thread_cpu_seconds();
    video::video_frame_background(yuv);
    frame.push_back(thread_cpu_seconds() - cpu0);
  }
  std::printf(
      "  of which: decoding %.2f ms; conversion %.2f ms alone, %.2f ms with the blur, per "
      "picture\n",
      median(decode) / kPictures * 1e3, median(convert) * 1e3, median(frame) * 1e3);

  // blur_background alone on a real picture.
  const video::RgbaImage picture = video::testing::first_picture(video::background_stream()).sharp;
  std::vector<double> fast, slow;
  for (int r = 0; r < std::max(rounds, 5); ++r) {
    auto start = Clock::now();
    const auto a = video::blur_background(picture);
    fast.push_back(seconds_since(start));
    start = Clock::now();
    const auto b = video::testing::reference_blur(picture);
    slow.push_back(seconds_since(start));
    if (a.rgba != b.rgba) return std::fprintf(stderr, "the two blurs differ\n"), 1;
  }
  std::printf(
      "blur_background 1280x720 -> 320x180: %.2f ms; straightforward filter: %.2f ms; %.1f times "
      "faster\n",
      median(fast) * 1e3, median(slow) * 1e3, median(slow) / median(fast));
  return 0;
}
