// What the launcher needs of the operating system, with a POSIX side (posix/)
// and a Win32 side (win32/). Text is UTF-8 everywhere; paths are std::filesystem.
#pragma once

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

}  // namespace corvind::platform
