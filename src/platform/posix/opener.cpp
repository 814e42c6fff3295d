// The desktop's opener, xdg-open, for links and folders alike.
#include <fcntl.h>
#include <spawn.h>

#include "platform/platform.h"
#include "platform/posix/children.h"
#include "platform/side.h"

extern char** environ;

namespace corvind::platform {

namespace side {

bool start_opener(const std::string& target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener's chatter is of no use to the player and must not reach the
  // launcher's own streams.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix::Argv argv("xdg-open", {target});
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.get(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  posix::reap_in_background(pid);
  return true;
}

}  // namespace side

bool open_url(const std::string& url) {
  if (!is_web_url(url)) return false;
  return side::start_opener(url);
}

}  // namespace corvind::platform
