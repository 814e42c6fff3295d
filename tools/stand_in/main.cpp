// corvind-stand-in: a program that tests start in the place of another one
// (the shell's opener, a game, a restarted launcher), written in C++ so that
// it stands in on Windows as well, where the tests cannot write shell scripts.
//
// Every run first writes how it was started to "<its own file>.record",
// beside itself, one item per line, all UTF-8:
//
//   program <its own file>
//   folder <its working folder>
//   line <its whole command line, as the system gave it (Windows only)>
//   arg <one argument>               (one line per argument, in order)
//
// then does what "<its own file>.do" says, if that file exists, one command
// per line, adding a line to the record for each probe:
//
//   out TEXT      writes TEXT and a line break to standard output
//   err TEXT      the same to standard error
//   handle N      records "handle N file PATH" when N (a handle or
//                 descriptor number) is open in this process on the file
//                 PATH, else "handle N none"
//   console       records "console none" or "console window": whether a
//                 console window belongs to this process
//   restart FILE  starts FILE with this program's own arguments
//   wait FILE     waits (at most 30 s) until FILE exists
//
// and ends the record with "end", then exits with code 0. A reader polls for
// "end": nobody waits for a program started this way.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "core/file_read.h"
#include "core/text.h"
#include "platform/platform.h"
#include "stand_in/native.h"

namespace {

namespace fs = std::filesystem;
using corvind::path_from_utf8;
using corvind::path_text;

void run_command(const std::string& line, std::ostream& record) {
  const std::size_t blank = line.find(' ');
  const std::string verb = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (verb == "out") {
    std::cout << rest << '\n' << std::flush;
  } else if (verb == "err") {
    std::cerr << rest << '\n' << std::flush;
  } else if (verb == "handle") {
    const auto file = corvind::stand_in::file_of_handle(std::stoll(rest));
    record << "handle " << rest << (file ? " file " + path_text(*file) : " none") << '\n';
  } else if (verb == "console") {
    record << (corvind::stand_in::has_console_window() ? "console window" : "console none") << '\n';
  } else if (verb == "restart") {
    corvind::platform::restart_with_own_arguments(path_from_utf8(rest));
  } else if (verb == "wait") {
    for (int i = 0; i < 3000 && !fs::exists(path_from_utf8(rest)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main() {
  const auto self = corvind::platform::executable_path();
  if (!self) return 2;
  fs::path record_file = *self, commands_file = *self;
  record_file += ".record";
  commands_file += ".do";

  std::ostringstream record;
  std::error_code ec;
  record << "program " << path_text(*self) << '\n';
  record << "folder " << path_text(fs::current_path(ec)) << '\n';
  if (const std::string line = corvind::stand_in::command_line(); !line.empty())
    record << "line " << line << '\n';
  for (const std::string& arg : corvind::platform::process_arguments())
    record << "arg " << arg << '\n';

  std::istringstream commands(corvind::read_file(commands_file).value_or(""));
  for (std::string line; std::getline(commands, line);) run_command(line, record);
  record << "end\n";

  std::ofstream(record_file, std::ios::binary | std::ios::trunc) << record.str();
  return 0;
}
