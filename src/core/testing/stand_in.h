// Desktop programs that a test writes itself (a folder picker, an opener) and
// puts first on PATH, so that code which looks them up by name starts these
// instead of the real ones: POSIX shell scripts, for tests of the POSIX side.
// On Windows a copy of tools/stand_in takes a program's place (put_stand_in).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/testing/temp_dir.h"
#include "platform/platform.h"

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

// A copy of the stand-in program (tools/stand_in) as `folder`/`name`, told to
// run `commands` (its "do" file; see tools/stand_in/main.cpp). Only in test
// programs that link the world, which names the built stand-in.
#ifdef CORVIND_STAND_IN
inline std::filesystem::path put_stand_in(const std::filesystem::path& folder,
                                          const std::string& name,
                                          const std::string& commands = "") {
  const std::filesystem::path file = folder / name;
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(CORVIND_STAND_IN, file,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::path todo = file;
  todo += ".do";
  put_file(todo, commands);
  return file;
}

// What the stand-in at `program` recorded, once it has ended its record
// (see wait_for_record).
inline std::string stand_in_record(const std::filesystem::path& program) {
  std::filesystem::path record = program;
  record += ".record";
  return wait_for_record(record);
}
#endif

// PATH set to `value` for the life of the record, then put back.
struct PathOverride {
  std::optional<std::string> saved;
  explicit PathOverride(const std::string& value) : saved(platform::env_var("PATH")) {
    platform::set_env_var("PATH", value);
  }
  ~PathOverride() { platform::set_env_var("PATH", saved); }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;
};

}  // namespace corvind::testing
