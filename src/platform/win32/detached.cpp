// A child that runs on its own: the game. Its output goes to one file through
// two handles; its process and thread handles are closed at once, never waited on.
#include <windows.h>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/support.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

using win32::append_quoted;
using win32::failed;
using win32::Handle;
using win32::widen;

namespace {

HANDLE native(NativeHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

bool open_output(const std::filesystem::path& path, OutputFile& out, std::string* error) {
  // Inheritable, but only the child it is meant for receives it: start_detached
  // names its handles in the child's inherit list.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(error, GetLastError());
  side::close_handle(out.first);
  out.first = reinterpret_cast<NativeHandle>(file);
  return true;
}

bool duplicate_output(OutputFile& out, std::string* error) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), native(out.first), GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return failed(error, GetLastError());
  side::close_handle(out.second);
  out.second = reinterpret_cast<NativeHandle>(copy);
  return true;
}

bool side::start_detached(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& working_dir, const OutputFile& output,
                          std::string* error) {
  // A windowed launcher has no standard input to pass on; the game reads none.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr));
  if (null_in.h == INVALID_HANDLE_VALUE) return failed(error, GetLastError());

  win32::InheritList inherit;
  if (const DWORD code = win32::make_inherit_list(
          inherit, {null_in.h, native(output.second), native(output.first)});
      code != ERROR_SUCCESS)
    return failed(error, code);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_in.h;
  startup.StartupInfo.hStdOutput = native(output.second);
  startup.StartupInfo.hStdError = native(output.first);
  startup.lpAttributeList = inherit.list;

  std::wstring line;
  append_quoted(line, program.wstring());
  for (const std::string& arg : args) append_quoted(line, widen(arg));

  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: were Java's console launcher ever named, no console
  // window would flash up beside the game.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, working_dir.c_str(), &startup.StartupInfo, &process))
    return failed(error, GetLastError());
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

namespace side {

void close_handle(NativeHandle& h) {
  if (h != kNoHandle && h != 0) CloseHandle(native(h));
  h = kNoHandle;
}

}  // namespace side

}  // namespace corvind::platform
