// Inside of the POSIX side: what every child start shares.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvind::platform::posix {

// The argument vector of posix_spawn: the program name, then the arguments,
// then a null pointer. The texts live in the record, so it must outlive the call.
struct Argv {
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  Argv(const std::string& program, const std::vector<std::string>& args);
  char** get() { return pointers.data(); }
};

// Waits for `pid` on a detached thread of its own, so that the ended child
// leaves no zombie behind while the caller goes on at once.
void reap_in_background(pid_t pid);

}  // namespace corvind::platform::posix
