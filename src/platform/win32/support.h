// Inside of the Win32 side: what several of its files share.
#pragma once

#include <windows.h>

#include "platform/win32/wide.h"  // system_message

#include <string>
#include <vector>

namespace corvind::platform::win32 {

// Appends one argument, after a blank when `line` is not empty, quoted the way
// CommandLineToArgvW (and the C runtime) will split it again.
void append_quoted(std::wstring& line, const std::wstring& arg);

// The system's text for `code` into `*error` (when one is asked for); false,
// for returning straight on.
inline bool failed(std::string* error, DWORD code) {
  if (error) *error = system_message(code);
  return false;
}

// A handle closed when the record goes.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  void close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// The attribute list that names the only handles a child inherits, whatever
// else is inheritable in this process (another thread may be starting a child
// of its own at the same moment).
struct InheritList {
  std::vector<HANDLE> handles;  // the list points into this vector
  std::vector<char> bytes;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  InheritList() = default;
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (list) DeleteProcThreadAttributeList(list);
  }
};

// Fills `out` for `handles`; on failure returns the system's error code.
DWORD make_inherit_list(InheritList& out, std::vector<HANDLE> handles);

}  // namespace corvind::platform::win32
