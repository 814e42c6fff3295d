// The shell's folder dialog (IFileOpenDialog picking folders). Every failure
// ends like a cancel: the caller learns only that no folder was chosen.
#include <windows.h>
// After windows.h, which the shell's headers need.
#include <shobjidl.h>

#include "platform/platform.h"
#include "platform/side.h"
#include "platform/win32/wide.h"

namespace corvind::platform {

namespace {

namespace fs = std::filesystem;

// Sets the folder the dialog opens at. False only when the dialog refused a
// folder it was given; a text the shell cannot parse (a folder that does not
// exist, say) leaves the dialog at its own default place.
bool set_start_folder(IFileOpenDialog* dialog, const fs::path& initial) {
  const std::optional<std::wstring> start = side::picker_start(initial.native());
  if (!start) return true;
  IShellItem* folder = nullptr;
  if (FAILED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_IShellItem,
                                         reinterpret_cast<void**>(&folder))))
    return true;
  const HRESULT set = dialog->SetFolder(folder);
  folder->Release();
  return SUCCEEDED(set);
}

// The chosen folder's file-system path, from a dialog that was closed with a choice.
std::optional<fs::path> result_path(IFileOpenDialog* dialog) {
  IShellItem* item = nullptr;
  if (FAILED(dialog->GetResult(&item))) return std::nullopt;
  std::optional<fs::path> chosen;
  PWSTR text = nullptr;
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &text))) {
    chosen = fs::path(std::wstring(text));
    CoTaskMemFree(text);
  }
  item->Release();
  return chosen;
}

// Everything between COM's initialisation and its end.
std::optional<fs::path> run_dialog(const std::string& title, const fs::path& initial) {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))))
    return std::nullopt;
  std::optional<fs::path> chosen;
  const std::wstring wide_title = win32::widen(title);
  // Exactly one option: the dialog picks one existing folder, not a file.
  // Show's failure is also how a cancel arrives.
  if (set_start_folder(dialog, initial) && SUCCEEDED(dialog->SetTitle(wide_title.c_str())) &&
      SUCCEEDED(dialog->SetOptions(FOS_PICKFOLDERS)) && SUCCEEDED(dialog->Show(nullptr)))
    chosen = result_path(dialog);
  dialog->Release();
  return chosen;
}

}  // namespace

std::optional<fs::path> pick_folder(const std::string& title, const fs::path& initial) {
  // A second initialisation on this thread answers S_FALSE, which must be
  // balanced as well; a thread already in another apartment fails here.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    return std::nullopt;
  std::optional<fs::path> chosen = run_dialog(title, initial);
  CoUninitialize();
  return chosen;
}

}  // namespace corvind::platform
