// Desktop programs that a test writes itself (a folder picker, an opener) and
// puts first on PATH, so that code which looks them up by name starts these
// instead of the real ones. POSIX shell scripts: tests of the POSIX side only.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/testing/temp_dir.h"

namespace corvind::testing {

// Writes an executable shell script named `name` into `folder` with `body`
// after its "#!/bin/sh" line.
inline std::filesystem::path put_program(const std::filesystem::path& folder,
                                         const std::string& name, const std::string& body) {
  const std::filesystem::path file = folder / name;
  put_file(file, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(file, static_cast<std::filesystem::perms>(0755));
  return file;
}

// Script lines that write each argument on a line of its own into `file`,
// then "end": a reader polls for the last line, since the program may still
// be writing when it looks.
inline std::string record_arguments(const std::filesystem::path& file) {
  return "{ printf '%s\\n' \"$@\"; printf 'end\\n'; } > '" + file.string() + "'";
}

// A file written by a program nobody waits for: its text once it ends with
// "end\n", else whatever is there after some seconds.
inline std::string wait_for_record(const std::filesystem::path& file) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text = slurp(file);
    if (text.ends_with("end\n")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

// PATH set to `value` for the life of the record, then put back.
struct PathOverride {
  std::optional<std::string> saved;
  explicit PathOverride(const std::string& value) {
    if (const char* old = std::getenv("PATH")) saved = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathOverride() {
    if (saved)
      ::setenv("PATH", saved->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;
};

}  // namespace corvind::testing
