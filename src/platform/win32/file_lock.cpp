// The lock between processes on Windows: LockFileEx on the whole file, through
// a handle that no child inherits (no inheritable security attributes; the
// restart passes no handles either). Other openers may share the file, so that
// a scanner that opens it for a moment does not look like a second launcher;
// only the byte-range lock decides. The lock is released before the handle is
// closed: the system frees the locks of a closed handle only "eventually".
#include <windows.h>

#include <utility>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

namespace {

HANDLE as_handle(NativeHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

LockOutcome try_lock_file(const std::filesystem::path& path, FileLock& lock, std::string* error) {
  unlock_file(lock);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = win32::system_message(GetLastError());
    return LockOutcome::Failed;
  }
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &at)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION) return LockOutcome::Held;
    if (error) *error = win32::system_message(code);
    return LockOutcome::Failed;
  }
  lock.handle = reinterpret_cast<NativeHandle>(h);
  return LockOutcome::Taken;
}

void unlock_file(FileLock& lock) {
  if (lock.handle == kNoHandle) return;
  HANDLE h = as_handle(std::exchange(lock.handle, kNoHandle));
  OVERLAPPED at{};
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  CloseHandle(h);
}

}  // namespace corvind::platform
