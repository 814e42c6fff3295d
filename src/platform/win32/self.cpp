// The running program itself: its file, its arguments, replacing the file and
// starting it again, ending the process.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/support.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::append_quoted;
using win32::failed;
using win32::narrow;

namespace {

// The command line after the program name, exactly as this process got it:
// the program name ends at the closing quote when it starts with one, else at
// the first blank, and the blanks after it are skipped.
std::wstring argument_tail() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

std::filesystem::path side_file(const std::filesystem::path& program) {
  std::filesystem::path side = program;
  side += L".old";
  return side;
}

}  // namespace

std::optional<std::filesystem::path> side::find_executable(std::string* error) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      failed(error, GetLastError());
      return std::nullopt;
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
  }
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(words[i]));
  LocalFree(words);
  return args;
}

void exit_process(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));  // not reached
}

bool replace_executable(const std::filesystem::path& target,
                        const std::filesystem::path& replacement, std::string* error) {
  // A running program's file cannot be overwritten, but it can be renamed: it
  // moves aside, the new file takes its name, and the side file is deleted by
  // the next start once this process has ended (remove_replaced_executable).
  const std::filesystem::path side = side_file(target);
  DeleteFileW(side.c_str());  // left by an earlier update that did not finish
  if (!MoveFileExW(target.c_str(), side.c_str(), MOVEFILE_REPLACE_EXISTING))
    return failed(error, GetLastError());
  if (!MoveFileExW(replacement.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    MoveFileExW(side.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);  // the old file back
    return failed(error, code);
  }
  return true;
}

bool restart_with_own_arguments(const std::filesystem::path& program) {
  std::wstring line;
  append_quoted(line, program.wstring());
  const std::wstring tail = argument_tail();
  if (!tail.empty()) line += L' ' + tail;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void remove_replaced_executable() {
  const auto program = executable_path();
  if (!program) return;
  const std::filesystem::path side = side_file(*program);
  // The old process ends right after starting this one; until then its file is
  // in use and cannot be deleted.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (DeleteFileW(side.c_str())) return;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return;
    // A folder of that name is no file of ours, and waiting will not change it.
    const DWORD attributes = GetFileAttributesW(side.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    Sleep(100);
  }
}

}  // namespace corvind::platform
