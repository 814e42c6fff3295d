#include <fcntl.h>
#include <spawn.h>

#include "platform/platform.h"
#include "platform/posix/children.h"

extern char** environ;

namespace corvind::platform {

bool open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener's chatter is of no use to the player and must not reach the
  // launcher's own streams.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  posix::reap_in_background(pid);
  return true;
}

}  // namespace corvind::platform
