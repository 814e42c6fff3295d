// The first-frame benchmarks' clock: a program starts a new process of itself
// with the time it did so, and the child measures its first frame from there,
// so that starting the process and linking its libraries are counted.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvind::bench {

using FrameClock = std::chrono::steady_clock;

// Runs `self` again as `self mode <spawn time>` and waits for it; its exit
// code. The steady clock is the machine's, shared by both processes.
inline int spawn_timed(const char* self, const char* mode) {
  std::string program = self, what = mode;
  std::string at = std::to_string(FrameClock::now().time_since_epoch().count());
  char* args[] = {program.data(), what.data(), at.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The spawn time handed to the child, and milliseconds since then.
inline FrameClock::time_point spawned_at(const char* arg) {
  return FrameClock::time_point{FrameClock::duration{std::strtoll(arg, nullptr, 10)}};
}
inline double ms_since(FrameClock::time_point at) {
  return std::chrono::duration<double, std::milli>(FrameClock::now() - at).count();
}

}  // namespace corvind::bench
