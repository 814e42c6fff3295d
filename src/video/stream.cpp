/*
 * Views the bytes between the two externally defined symbols as one read-only span.
 */
#include "video/stream.h"

extern "C" const unsigned char corvind_background_video[];
extern "C" const unsigned char corvind_background_video_end[];

namespace corvind::video {

Bytes background_stream() {
  return {corvind_background_video, corvind_background_video_end};
}

}  // namespace corvind::video
