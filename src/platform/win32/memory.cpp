#include "platform/platform.h"

namespace corvind::platform {

void prefer_large_pages_at_start() {
  // Windows gives large pages only to holders of a privilege that a
  // launcher has no business asking for.
}

}  // namespace corvind::platform
