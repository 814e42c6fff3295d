// A child that runs on its own: the game. Its output goes to one file through
// two descriptors, and it is reaped in the background, never waited for.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/children.h"
#include "platform/side.h"

extern char** environ;

namespace corvind::platform {

namespace {

void describe(int code, std::string* error) {
  if (error) *error = std::strerror(code);
}

}  // namespace

bool open_output(const std::filesystem::path& path, OutputFile& out, std::string* error) {
  // Close-on-exec: only the child this file is meant for gets it, as its
  // standard streams; no other child started meanwhile inherits it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    describe(errno, error);
    return false;
  }
  side::close_handle(out.first);
  out.first = fd;
  return true;
}

bool duplicate_output(OutputFile& out, std::string* error) {
  // A duplicate shares the file offset, so the two streams append to each
  // other instead of overwriting each other.
  const int fd = ::fcntl(static_cast<int>(out.first), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    describe(errno, error);
    return false;
  }
  side::close_handle(out.second);
  out.second = fd;
  return true;
}

bool side::start_detached(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& working_dir, const OutputFile& output,
                          std::string* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawn_file_actions_adddup2(&actions, static_cast<int>(output.second), 1);
  posix_spawn_file_actions_adddup2(&actions, static_cast<int>(output.first), 2);
  posix::Argv argv(program.string(), args);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.get(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    describe(rc, error);
    return false;
  }
  posix::reap_in_background(pid);
  return true;
}

namespace side {

void close_handle(NativeHandle& h) {
  if (h != kNoHandle) ::close(static_cast<int>(h));
  h = kNoHandle;
}

}  // namespace side

}  // namespace corvind::platform
