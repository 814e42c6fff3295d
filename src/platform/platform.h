// What the launcher needs of the operating system, with a POSIX side (posix/)
// and a Win32 side (win32/). Text is UTF-8 everywhere; paths are std::filesystem.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvind::platform {

// An environment variable as UTF-8; none when unset.
std::optional<std::string> env_var(const std::string& name);
// Sets (or, with none, removes) an environment variable of this process; for
// tests that point the per-user folder or a proxy elsewhere.
void set_env_var(const std::string& name, const std::optional<std::string>& value);

// The description of an error as UTF-8 without a trailing line break or full
// stop, so that it can stand inside a longer text. On Windows the system's own
// texts come in the user's language and code page; this is where they become
// UTF-8.
std::string describe_error(const std::error_code& error);
// A description that a library wrote with the system's text in it (curl's error
// buffer, say): as UTF-8 (bytes that are not UTF-8 are taken in the system's
// code page on Windows) and without a trailing line break.
std::string system_text(std::string_view bytes);

// For the few checks that differ by system (file modes, say), and for tests
// that wine cannot run as Windows would.
bool is_windows();
bool under_wine();

// Secrets kept in files (the tokens in launcher.json). On Windows a secret is
// protected with the system's per-user data protection (DPAPI) and stored as
// "dpapi:" followed by standard Base64; elsewhere the file's owner-only mode
// is the protection and the text is stored as it is. None when the system
// cannot protect it.
std::optional<std::string> protect_secret(const std::string& plain);
// The secret a stored value holds: a protected value unprotected, any other
// value as it is (a plain value from an older file). None when a protected
// value does not unprotect (another user's or machine's, or damaged).
std::optional<std::string> unprotect_secret(const std::string& stored);

struct Captured {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program to its end with no console window, capturing both outputs.
// An error is the system's description of why it could not be started.
std::optional<Captured> run_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args, std::string* error);

// The whole of the regular file at `path` (a link is followed). Anything else
// is refused without waiting on it, with "Is a directory" for a folder and
// "Not a regular file" for the rest (a FIFO, a device, a socket): reading a
// FIFO would wait until a writer came, and a device may never end. None, with
// the system's description in `error`, when it cannot be read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::string* error);

// Opens `path` for writing whole, creating it or emptying it. With `owner_only`
// the file is created readable and writable by its owner only (an existing one
// is narrowed to that) because it holds secrets. Null on failure, with the
// system's description in `error`.
std::FILE* open_for_write(const std::filesystem::path& path, bool owner_only, std::string* error);

// Pushes what was written to `file` through the system's buffers onto the disk,
// for files whose loss after a crash would cost the user.
bool flush_to_disk(std::FILE* file, std::string* error);

// Opens an absolute http or https URL in the user's browser through the shell
// (xdg-open; on Windows "rundll32" "url.dll,FileProtocolHandler") without
// waiting for it. Anything else is refused with false and nothing is started:
// the shell's handler also runs programs and opens local files, so a text from
// outside must not choose what it does. True when the opener was started.
bool open_url(const std::string& url);

// The test open_url applies: "http://" or "https://" (scheme in any case), a
// non-empty host, and only the characters a URI may hold (non-ASCII allowed).
bool is_web_url(std::string_view url);

// Opens `folder` in the desktop's file manager through the same shell opener
// as open_url, without waiting for it. The folder is made absolute first, so
// that the opener can take it neither for an option nor for a link. True when
// the opener was started; whether the folder exists is not looked at.
bool open_folder(const std::filesystem::path& folder);

// ---- The folder picker ----

// Shows the system's picker of one existing folder, titled `title` and opening
// at `initial` (when that is empty or cannot be shown, at the picker's own
// default place), and blocks the calling thread until the player closes it.
// The chosen folder; none when it was cancelled or failed, and at once on a
// desktop without a picker. Windows: the shell's folder dialog, with COM
// initialised on the calling thread for the call. Elsewhere: zenity, when it is
// found on PATH. Called from the GUI thread, which is not repainted meanwhile.
std::optional<std::filesystem::path> pick_folder(const std::string& title,
                                                 const std::filesystem::path& initial);

// ---- This process ----

// The file of the running executable, found once at the first call and kept,
// so that replacing the file later does not change the answer. None, with the
// system's description in `error`, when it cannot be determined.
std::optional<std::filesystem::path> executable_path(std::string* error = nullptr);

// This process's command-line arguments after the program name, unchanged and
// in their order, as UTF-8.
std::vector<std::string> process_arguments();

// Ends the process at once with `code`: no exit handlers and no destructors
// run, and every other thread ends with it.
[[noreturn]] void exit_process(int code);

// Called once as the window starts, before any other thread of the process:
// lets the memory the start touches (decoded pictures, the OpenGL driver's
// buffers and textures) come in large pages where the system gives them on
// request, one page fault per 2 MiB instead of one per 4 KiB. With software
// OpenGL on a virtual machine, page faults were most of the time between the
// window's creation and its first frame. With glibc only: one heap for every
// thread, blocks up to 32 MiB from it, and a heap kept once grown. Nothing on
// Windows.
void prefer_large_pages_at_start();

// ---- A child that is never waited for ----

// The system's handle type as an integer (a POSIX descriptor, a Win32 HANDLE).
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;  // also INVALID_HANDLE_VALUE

// Two handles to one open file, so that a child's standard output and standard
// error go, interleaved, into that one file. Move-only; closes what it holds.
struct OutputFile {
  NativeHandle first = kNoHandle;   // the child's standard error
  NativeHandle second = kNoHandle;  // the child's standard output
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
};

// Opens `path` for writing into `out.first`, creating it or emptying it. False,
// with the system's description in `error`, when it cannot.
bool open_output(const std::filesystem::path& path, OutputFile& out, std::string* error);

// Makes `out.second` a second handle to the file open in `out.first`.
bool duplicate_output(OutputFile& out, std::string* error);

// Starts `program` with `args` in `working_dir`, its standard output going to
// `output.second` and its standard error to `output.first`, the environment
// inherited, without a console window, and returns at once: the child is never
// waited for and keeps running when this process ends. The caller's handles
// stay open (the child has its own copies). False, with the system's
// description in `error`, when the child cannot be started, and with "un
// argumento contiene un carácter nulo" when an argument holds a NUL character
// (nothing is started then).
bool start_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& working_dir, const OutputFile& output,
                    std::string* error);

// ---- A lock between processes ----

// An exclusive lock on a file, which processes take to do one thing at a time
// (one self-update among launchers started together). The lock lives in the
// open handle: it is released by unlock_file, by the record's destruction or
// when the process ends, whichever comes first. The handle is never inherited
// by a child (a restarted launcher must be able to take the lock at once).
// Move-only.
struct FileLock {
  NativeHandle handle = kNoHandle;
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
};

enum class LockOutcome {
  Taken,   // `lock` holds it
  Held,    // another holder has it (another process, or another FileLock here)
  Failed,  // the file could not be opened or locked; `error` says why
};

// Opens (creating it when missing) and locks `path` without waiting. The file
// is left in place afterwards: deleting a lock file lets two holders lock two
// different files of one name. POSIX: flock on a descriptor opened with
// O_CLOEXEC. Windows: LockFileEx on a handle that is not inheritable.
LockOutcome try_lock_file(const std::filesystem::path& path, FileLock& lock, std::string* error);

// Releases the lock (and closes its handle); nothing when none is held.
void unlock_file(FileLock& lock);

// ---- Replacing the running executable ----

// Puts `replacement` in the place of `target`, the file of a running program,
// keeping the target's permissions. Whoever opens `target` sees the old file or
// the new one, whole; on failure the old file stays as it was and `error` holds
// the system's description. POSIX: a rename over it (a copy beside it first
// when the two are on different file systems). Windows: the running file is
// moved to a side name first, since it cannot be overwritten while it runs.
bool replace_executable(const std::filesystem::path& target,
                        const std::filesystem::path& replacement, std::string* error);

// Starts `program` as a new process with this process's own arguments (see
// process_arguments; on Windows the raw argument text of the command line),
// inheriting the standard streams. Not waited for. True when it started.
bool restart_with_own_arguments(const std::filesystem::path& program);

// Deletes what an earlier replace_executable of the running executable left
// behind (the side file on Windows, once the old process has ended and
// released it; nothing on POSIX). Blocks for at most a few seconds.
void remove_replaced_executable();

}  // namespace corvind::platform
