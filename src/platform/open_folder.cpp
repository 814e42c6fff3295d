#include <system_error>

#include "platform/platform.h"
#include "platform/side.h"

namespace corvind::platform {

bool open_folder(const std::filesystem::path& folder) {
  // The data folder is relative when the per-user folder is unknown; a
  // relative text could begin with "-" or look like a link to the opener.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(folder, ec);
  if (ec || full.empty()) return false;
  return side::start_opener(full.native());
}

}  // namespace corvind::platform
