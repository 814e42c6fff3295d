#include "platform/posix/children.h"

#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace corvind::platform::posix {

Argv::Argv(const std::string& program, const std::vector<std::string>& args) {
  texts.reserve(args.size() + 1);
  texts.push_back(program);
  texts.insert(texts.end(), args.begin(), args.end());
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
}

void reap_in_background(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child still runs; it stays a zombie once it ends.
  }
}

}  // namespace corvind::platform::posix
