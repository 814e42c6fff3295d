// The background video built into the executable: an H.264 Annex B stream of
// 240 pictures (1280 x 720, 24 per second, one IDR then P pictures). Read-only
// data, any thread.
#pragma once

#include "video/nal.h"

namespace corvind::video {

Bytes background_stream();

}  // namespace corvind::video
