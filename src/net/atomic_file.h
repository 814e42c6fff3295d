// The atomic writes live in core (the settings file needs them too); the
// download batch and the caches reach them under net:: as well.
#pragma once

#include "core/atomic_file.h"

namespace corvind::net {
using corvind::append;
using corvind::commit;
using corvind::discard;
using corvind::open_part;
using corvind::part_path;
using corvind::PartFile;
using corvind::write_atomic;
using corvind::WriteOptions;
}  // namespace corvind::net
