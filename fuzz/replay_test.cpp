// Every committed seed and every input that ever failed, through the same
// target functions the fuzzers run, in the ordinary test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

#include "core/file_read.h"
#include "targets.h"

namespace corvind::fuzz {

// Lets gtest print a Target parameter by its name in failure messages.
void PrintTo(const Target& target, std::ostream* os) {
  *os << target.name;
}

namespace {

namespace fs = std::filesystem;

// Regular files directly in the folder, sorted so runs are repeatable; a missing or unreadable
// folder gives an empty list instead of throwing, which the seed check then reports.
std::vector<fs::path> inputs_below(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryCommittedInputHoldsItsProperties) {
  const Target& target = GetParam();
  const fs::path corpus = fs::path(CORVIND_FUZZ_DIR) / "corpus" / target.name;
  const auto seeds = inputs_below(corpus);
  // Only the corpus must be non-empty; a target may have no regressions, and the test goes on
  // either way.
  EXPECT_FALSE(seeds.empty()) << "no seeds in " << corpus;
  auto inputs = seeds;
  for (const auto& p : inputs_below(fs::path(CORVIND_FUZZ_DIR) / "regressions" / target.name))
    inputs.push_back(p);
  for (const auto& path : inputs) {
    const auto bytes = read_file(path);
    ASSERT_TRUE(bytes) << path << ": " << bytes.error();
    EXPECT_EQ(target.run(*bytes), "") << path;
  }
}

// One test per entry of targets(), named after the target.
INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches a folder whose name matches no target, whose inputs would never be replayed; this
// directory_iterator throws if the corpus or regressions folder is missing.
TEST(FuzzFolders, EveryFolderNamesATarget) {
  for (const char* kind : {"corpus", "regressions"})
    for (const auto& folder : fs::directory_iterator(fs::path(CORVIND_FUZZ_DIR) / kind))
      EXPECT_NE(find_target(folder.path().filename().string()), nullptr) << folder.path();
}

}  // namespace
}  // namespace corvind::fuzz
