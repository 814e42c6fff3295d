// The lock between processes on POSIX: flock, which belongs to the open file
// description, so that two descriptors of one process exclude each other too,
// and which ends with the last descriptor. The descriptor is opened close-on-
// exec: a child started while it is held (the restarted launcher) must not
// keep a copy that holds the lock for its whole life.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace corvind::platform {

LockOutcome try_lock_file(const std::filesystem::path& path, FileLock& lock, std::string* error) {
  unlock_file(lock);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = std::generic_category().message(errno);
    return LockOutcome::Failed;
  }
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return LockOutcome::Held;
    if (error) *error = std::generic_category().message(code);
    return LockOutcome::Failed;
  }
  lock.handle = fd;
  return LockOutcome::Taken;
}

void unlock_file(FileLock& lock) {
  if (lock.handle == kNoHandle) return;
  const int fd = static_cast<int>(std::exchange(lock.handle, kNoHandle));
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace corvind::platform
