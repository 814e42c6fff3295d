/*
 * Runs the console java.exe beside the given javaw path with "-version" and turns the outcome into
 * a Status: success on exit code 0, otherwise a Spanish text naming either the failure to start it
 * or the first line of its standard error.
 */
#include "game/java_check.h"

#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace corvind::game {

namespace {

std::string first_line(const std::string& bytes) {
  std::string text = utf8_lossy(bytes);
  const std::size_t end = text.find('\n');
  if (end != std::string::npos) {
    text.resize(end);
    // Drops a "\r" before the newline, so Windows line ends do not reach the text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  return text;
}

}  // namespace

Status check_java(const std::filesystem::path& javaw) {
  const std::filesystem::path java = javaw.parent_path() / "java.exe";
  std::string why;
  const auto ran = platform::run_capture(java, {"-version"}, &why);
  if (!ran)
    return fail(format("Java no encontrado ({}): {}. Borra la carpeta runtime y vuelve a Jugar.",
                       path_text(java), why));
  if (ran->exit_code == 0) return {};
  return fail(format("Java no arranca: {}", first_line(ran->err)));
}

}  // namespace corvind::game
