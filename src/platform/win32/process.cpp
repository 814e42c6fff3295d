#include <windows.h>

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::narrow;
using win32::system_message;
using win32::widen;

namespace {

// One argument as CommandLineToArgvW (and the C runtime) will split it again.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == arg.size()) {
      line.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(slashes * 2 + 1, L'\\');
    } else {
      line.append(slashes, L'\\');
    }
    line += arg[i];
  }
  line += L'"';
}

// Reads a pipe until the child's end of it is closed.
void drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  void close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

}  // namespace

std::optional<Captured> run_capture(const std::filesystem::path& program,
                                    const std::vector<std::string>& args, std::string* error) {
  const auto failed = [&](DWORD code) -> std::optional<Captured> {
    if (error) *error = system_message(code);
    return std::nullopt;
  };

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write, null_in;
  if (!CreatePipe(&out_read.h, &out_write.h, &inheritable, 0)) return failed(GetLastError());
  if (!CreatePipe(&err_read.h, &err_write.h, &inheritable, 0)) return failed(GetLastError());
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  null_in.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                          OPEN_EXISTING, 0, nullptr);
  if (null_in.h == INVALID_HANDLE_VALUE) return failed(GetLastError());

  // Only these three handles reach the child, whatever else is inheritable in
  // this process (another thread may be starting a child of its own).
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size))
    return failed(GetLastError());
  HANDLE inherited[3] = {null_in.h, out_write.h, err_write.h};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    const DWORD code = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    return failed(code);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.h;
  startup.StartupInfo.hStdOutput = out_write.h;
  startup.StartupInfo.hStdError = err_write.h;
  startup.lpAttributeList = attributes;

  std::wstring line;
  append_quoted(line, program.wstring());
  for (const std::string& arg : args) append_quoted(line, widen(arg));

  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: a console program started from the windowed launcher
  // would otherwise flash a console window.
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                     nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  // The child holds its own copies; ours must go for the reads to see the end.
  out_write.close();
  err_write.close();
  null_in.close();
  if (!started) return failed(start_error);
  Handle child_process{process.hProcess}, child_thread{process.hThread};

  Captured result;
  // Both pipes are read at once: a child that fills one while we wait on the
  // other would never end.
  std::thread err_reader;
  try {
    err_reader = std::thread(drain, err_read.h, std::ref(result.err));
  } catch (const std::system_error&) {
  }
  drain(out_read.h, result.out);
  if (err_reader.joinable()) {
    err_reader.join();
  } else {
    drain(err_read.h, result.err);
  }

  if (WaitForSingleObject(child_process.h, INFINITE) == WAIT_FAILED) return failed(GetLastError());
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(child_process.h, &exit_code)) return failed(GetLastError());
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace corvind::platform
