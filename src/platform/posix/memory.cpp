#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace corvind::platform {

void prefer_large_pages_at_start() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = 2 << 20;
  // The threads of the start share one heap, so they share its large pages.
  mallopt(M_ARENA_MAX, 1);
  // A block of its own mapping would fault page by page, and unmapping it
  // again stops every other thread of the process for a moment.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The heap grows by this much at a time; the first growth, made here, is
  // the part marked for large pages.
  mallopt(M_TOP_PAD, 128 << 20);
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* volatile block = std::malloc(8 << 20);
  std::free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = after & ~(kLargePage - 1);
  // Where the heap does not grow by sbrk (a sanitizer's allocator, say), the
  // range is empty and nothing changes.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace corvind::platform
