// The development desktop's folder picker: zenity, when it is installed.
#include <unistd.h>

#include <string_view>
#include <system_error>

#include "platform/platform.h"

namespace corvind::platform {

namespace {

namespace fs = std::filesystem;

// The first executable file `name` in the folders that PATH lists. An empty
// entry (the current folder) is passed over: the picker must not be a program
// that happens to lie where the launcher was started.
std::optional<fs::path> find_on_path(const std::string& name) {
  const std::optional<std::string> path = env_var("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      const fs::path candidate = fs::path(folder) / name;
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<fs::path> pick_folder(const std::string& title, const fs::path& initial) {
  const std::optional<fs::path> zenity = find_on_path("zenity");
  if (!zenity) return std::nullopt;
  // Each text is one argument of its own; no shell ever sees them.
  std::vector<std::string> args = {"--file-selection", "--directory", "--title=" + title};
  if (!initial.empty()) {
    // With the trailing slash zenity opens inside the folder instead of
    // showing it selected in its parent.
    std::string start = initial.native();
    if (!start.ends_with('/')) start += '/';
    args.push_back("--filename=" + start);
  }
  const std::optional<Captured> run = run_capture(*zenity, args, nullptr);
  // zenity answers 1 for a cancel and other codes for its own failures.
  if (!run || run->exit_code != 0) return std::nullopt;
  std::string chosen = run->out;
  if (chosen.ends_with('\n')) chosen.pop_back();
  if (chosen.empty()) return std::nullopt;
  return fs::path(chosen);
}

}  // namespace corvind::platform
