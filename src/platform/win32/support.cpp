/*
 * Builds the parts of a child's start: append_quoted adds one argument to a wide command line so
 * the system's splitter reads it back unchanged, and make_inherit_list fills an InheritList whose
 * attribute list points into that record's own handle vector.
 */
#include "platform/win32/support.h"

#include "platform/win32/wide.h"

namespace corvind::platform::win32 {

void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  // An empty argument falls through to the quoted form and becomes "", so it still counts as one
  // argument.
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

DWORD make_inherit_list(InheritList& out, std::vector<HANDLE> handles) {
  out.handles = std::move(handles);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  out.bytes.resize(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(out.bytes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return GetLastError();
  // Set only after a successful initialisation, so the destructor deletes only a list that was
  // initialised.
  out.list = list;
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, out.handles.data(),
                                 out.handles.size() * sizeof(HANDLE), nullptr, nullptr))
    return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace corvind::platform::win32
