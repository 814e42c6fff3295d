// Stand-in for java.exe / javaw.exe of an installed runtime.
//
// - With "-version": prints a version banner on standard error, exits 0.
// - Otherwise (a started game): prints its arguments on standard output and
//   its working folder on standard error, as stub_log.h describes; exits 0.
// - Every run writes its arguments, one per line, to "<own file name>.args"
//   beside the program, so a test can read the command line it was given.
// - When "java-stub.fail" exists beside the program, it is obeyed instead: its
//   first line is the exit code, the rest is written to standard error as is.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/file_read.h"
#include "platform/platform.h"
#include "stub_log.h"

namespace {

int obey_failure(const std::filesystem::path& control) {
  const auto text = corvind::read_file(control).value_or("");
  const auto eol = text.find('\n');
  const std::string code_line = text.substr(0, eol);
  const std::string rest = eol == std::string::npos ? "" : text.substr(eol + 1);
  std::cerr << rest << std::flush;
  return std::atoi(code_line.c_str());
}

}  // namespace

int main() {
  // The arguments as UTF-8 and the program's own file whatever the folder's
  // letters: on Windows the C runtime's argv is in the system's code page.
  const auto self = corvind::platform::executable_path();
  if (!self) return 2;
  const std::filesystem::path folder = self->parent_path();
  const std::vector<std::string> args = corvind::platform::process_arguments();

  {
    std::filesystem::path record = *self;
    record += ".args";
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    for (const std::string& arg : args) out << arg << '\n';
  }

  std::error_code ec;
  const std::filesystem::path control = folder / "java-stub.fail";
  if (std::filesystem::exists(control, ec)) return obey_failure(control);

  for (const std::string& arg : args) {
    if (arg == "-version") {
      std::cerr << "openjdk version \"17.0.8\" 2023-07-18\n"
                   "OpenJDK Runtime Environment Microsoft-8035246 (build 17.0.8+7-LTS)\n"
                   "OpenJDK 64-Bit Server VM Microsoft-8035246 (build 17.0.8+7-LTS, mixed mode)\n";
      return 0;
    }
  }
  // Standard output first, whole, so that the working folder is the last line
  // of a log that receives both streams.
  std::cout << corvind::java_stub::standard_output(args) << std::flush;
  std::cerr << corvind::java_stub::standard_error(std::filesystem::current_path(ec)) << std::flush;
  return 0;
}
