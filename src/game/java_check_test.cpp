/*
 * Checks check_java against a copied test Java whose exit code and error output come from a
 * control file, covering a clean start, error texts built from the first line of standard error,
 * and the text shown when java.exe is missing.
 */
#include "game/java_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text.h"
#include "game/test_fixtures.h"

namespace corvind::game {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// A runtime's bin folder holding the stand-in Java as java.exe (and no javaw.exe:
// the check must run the console launcher beside the path it is given).
struct Runtime {
  testing::TempDir dir;
  fs::path bin = dir.path / "runtime" / "java-runtime-gamma" / "bin";
  fs::path javaw = bin / "javaw.exe";
  fs::path java = bin / "java.exe";
  Runtime() {
    fs::create_directories(bin);
    fs::copy_file(CORVIND_JAVA_STUB, java);
  }
  // The control file sits beside the program, which reads it when it starts.
  void fail_with(const std::string& control) {
    testing::write_file(bin / "java-stub.fail", control);
  }
};

TEST(CheckJava, StartsTheConsoleLauncherWithVersionOnly) {
  Runtime runtime;
  const Status checked = check_java(runtime.javaw);
  ASSERT_TRUE(checked) << checked.error();
  // java.exe.args holds the arguments the program received, one per line.
  EXPECT_EQ(testing::read_file(runtime.bin / "java.exe.args"), "-version\n");
}

TEST(CheckJava, FailingJavaShowsTheFirstLineOfItsErrors) {
  struct Case {
    const char* control;  // exit code line, then what goes to standard error
    const char* text;
  } cases[] = {
      {"1\nError: could not open `jvm.cfg'\r\nsecond line\n",
       "Java no arranca: Error: could not open `jvm.cfg'"},
      {"1\nonly line without end", "Java no arranca: only line without end"},
      {"2\n", "Java no arranca: "},
      {"1\n\xff\xfe bad bytes\nrest", "Java no arranca: \xef\xbf\xbd\xef\xbf\xbd bad bytes"},
      {"1\n\r\nafter an empty line\n", "Java no arranca: "},
  };
  // The cases cover a "\r\n" ending that is trimmed, a line without a newline that is kept whole,
  // no error output that leaves nothing after the colon, bytes that are not UTF-8 being replaced
  // while the rest of the line stays, and an empty first line that hides the later text.
  for (const auto& c : cases) {
    // A new runtime per case, so one case's control file never reaches the next.
    Runtime runtime;
    runtime.fail_with(c.control);
    const Status checked = check_java(runtime.javaw);
    ASSERT_FALSE(checked) << c.control;
    EXPECT_EQ(checked.error(), c.text);
  }
}

TEST(CheckJava, MissingJavaAsksToDeleteTheRuntime) {
  Runtime runtime;
  // Without java.exe the launch itself fails, giving the "no encontrado" text instead of an exit
  // code.
  fs::remove(runtime.java);
  const Status checked = check_java(runtime.javaw);
  ASSERT_FALSE(checked);
  const std::string prefix = "Java no encontrado (" + path_text(runtime.java) + "): ";
  const std::string suffix = ". Borra la carpeta runtime y vuelve a Jugar.";
  EXPECT_THAT(checked.error(), StartsWith(prefix));
  EXPECT_THAT(checked.error(), EndsWith(suffix));
  EXPECT_GT(checked.error().size(), prefix.size() + suffix.size())
      << "the system's description is missing";
}

}  // namespace
}  // namespace corvind::game
