// Stands in for the launcher the world publishes. Like the launcher at its
// start, it first clears away what replacing the old program left behind;
// then it records that it was started, as a JSON array of its own file and
// its arguments (UTF-8), in the file that CORVIND_PROBE_RECORD names (written
// beside it and renamed, so a reader never sees half of it), and exits.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

int main() {
  namespace fs = std::filesystem;
  const auto record = corvind::platform::env_var("CORVIND_PROBE_RECORD");
  const auto self = corvind::platform::executable_path();
  if (!record || !self) return 2;
  corvind::platform::remove_replaced_executable();
  nlohmann::json started = nlohmann::json::array({corvind::path_text(*self)});
  for (const std::string& arg : corvind::platform::process_arguments()) started.push_back(arg);
  const fs::path target = corvind::path_from_utf8(*record);
  fs::path part = target;
  part += ".part";
  std::ofstream(part, std::ios::binary | std::ios::trunc) << started.dump();
  std::error_code ec;
  fs::rename(part, target, ec);
  return ec ? 1 : 0;
}
