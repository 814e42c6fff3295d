// The running program itself: its file, its arguments, replacing the file and
// starting it again, ending the process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "platform/posix/children.h"
#include "platform/side.h"

extern char** environ;

namespace corvind::platform {

namespace {

// glibc hands every ELF constructor the program's argc and argv, so the
// arguments are at hand without a hook in main. Plain data: set before any
// other static initialiser could look at it.
int g_argc = 0;
char** g_argv = nullptr;

void keep_arguments(int argc, char** argv, char**) {
  g_argc = argc;
  g_argv = argv;
}

[[gnu::section(".init_array"), gnu::used]] void (*keep_arguments_entry)(int, char**,
                                                                        char**) = keep_arguments;

bool failed(std::string* error, int code) {
  if (error) *error = std::strerror(code);
  return false;
}

// The replacement copied beside the target and flushed, for a rename that the
// file systems would refuse across their boundary.
bool copy_beside(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode,
                 std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return failed(error, ec.value());
  const int fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int code = errno;
    if (fd >= 0) ::close(fd);
    return failed(error, code);
  }
  ::close(fd);
  return true;
}

}  // namespace

std::optional<std::filesystem::path> side::find_executable(std::string* error) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      failed(error, errno);
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      // A file replaced before the first question (by another launcher's
      // update) is named "... (deleted)"; the name is what counts.
      static constexpr std::string_view kGone = " (deleted)";
      struct stat st {};
      if (buffer.ends_with(kGone) && ::stat(buffer.c_str(), &st) != 0)
        buffer.resize(buffer.size() - kGone.size());
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> args;
  for (int i = 1; i < g_argc && g_argv; ++i) args.emplace_back(g_argv[i]);
  return args;
}

void exit_process(int code) {
  std::_Exit(code);
}

bool replace_executable(const std::filesystem::path& target,
                        const std::filesystem::path& replacement, std::string* error) {
  struct stat target_stat {};
  if (::stat(target.c_str(), &target_stat) != 0) return failed(error, errno);
  const mode_t mode = target_stat.st_mode & 07777;
  if (::chmod(replacement.c_str(), mode) != 0) return failed(error, errno);
  // The running program keeps its open copy of the old file; the name moves
  // to the new one in one step.
  if (::rename(replacement.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV) return failed(error, errno);

  std::filesystem::path beside = target;
  beside += ".new";
  if (!copy_beside(replacement, beside, mode, error)) {
    ::unlink(beside.c_str());
    return false;
  }
  if (::rename(beside.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(beside.c_str());
    return failed(error, code);
  }
  return true;
}

bool restart_with_own_arguments(const std::filesystem::path& program) {
  posix::Argv argv(program.string(), process_arguments());
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.get(), environ) == 0;
}

void remove_replaced_executable() {
  // A rename over the file leaves nothing beside it.
}

}  // namespace corvind::platform
