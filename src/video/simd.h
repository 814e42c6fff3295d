// The video thread's hot loops are compiled twice, for baseline x86-64 (SSE2)
// and for AVX2, and the wider form is taken when the processor has it. Both
// forms do the same float operations in the same order (no fused multiply-add),
// so they give the same bytes. Any thread.
#pragma once

// A helper that must be inlined into each form, so that it is compiled for it.
#define CORVIND_HOT [[gnu::always_inline]] inline

namespace corvind::video {

bool has_avx2();

// Which compiled form a call goes to; the AVX2 one only where has_avx2().
enum class Form { baseline, avx2 };

inline Form best_form() {
  return has_avx2() ? Form::avx2 : Form::baseline;
}

}  // namespace corvind::video
