// What the stand-in Java program writes for a game start, and how a test waits
// for it: the started game is never waited for by the code under test.
//
// On standard output every argument followed by a line break; then, on
// standard error, "java stub: started in " and the working folder. A log that
// receives both streams through one open file holds exactly that.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/file_read.h"
#include "core/text.h"

namespace corvind::java_stub {

inline constexpr std::string_view kStartedIn = "java stub: started in ";

inline std::string standard_output(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) out += arg + "\n";
  return out;
}

inline std::string standard_error(const std::filesystem::path& working_dir) {
  return std::string(kStartedIn) + path_text(working_dir) + "\n";
}

inline std::string expected_log(const std::vector<std::string>& args,
                                const std::filesystem::path& working_dir) {
  return standard_output(args) + standard_error(working_dir);
}

// The log once the stub has written its last line, or what it holds after
// `limit` (then the test's comparison fails and shows it).
inline std::string wait_for_log(const std::filesystem::path& log,
                                std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  std::string text;
  for (;;) {
    text = read_file(log).value_or("");
    const auto last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    const std::string_view tail =
        std::string_view(text).substr(last == std::string::npos ? 0 : last + 1);
    if ((tail.starts_with(kStartedIn) && text.ends_with('\n')) ||
        std::chrono::steady_clock::now() > give_up)
      return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace corvind::java_stub
