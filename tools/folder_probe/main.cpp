// corvind-folder-probe [INITIAL]: shows the install-folder picker exactly as
// "Cambiar" does, starting at INITIAL, and prints what the launcher would
// store: "chosen " and the install folder (the folder rule applied), or
// "none" when the picker was cancelled or failed. For the test that drives
// the system's dialog from outside (xdotool) under wine.
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/platform.h"
#include "ui/install_dir.h"

int main() {
  const std::vector<std::string> args = corvind::platform::process_arguments();
  const std::filesystem::path initial =
      args.empty() ? std::filesystem::path() : corvind::path_from_utf8(args[0]);
  const auto chosen = corvind::ui::pick_install_dir(initial);
  const std::string line = chosen ? "chosen " + corvind::path_text(*chosen) + "\n" : "none\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}
