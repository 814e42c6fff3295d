// Test helpers: the real version documents of the shared fixtures.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "core/file_read.h"
#include "core/testing/temp_dir.h"
#include "net/http.h"

namespace corvind::game::testing {

// versions/<id>.json of the Mojang fixtures, parsed; throws (failing the test)
// with a message naming the file when it is missing or broken.
inline net::Json version_fixture(const std::string& id) {
  const std::string path = std::string(CORVIND_FIXTURES) + "/mojang/versions/" + id + ".json";
  auto text = corvind::read_file(path);
  if (!text) throw std::runtime_error("fixture " + path + ": " + text.error());
  auto doc = net::parse_json(*text);
  if (!doc) throw std::runtime_error("fixture " + path + ": " + doc.error());
  return std::move(*doc);
}

// A fresh folder under the system's temporary folder, removed with its contents.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto tag = std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
    path = std::filesystem::temp_directory_path() / ("corvind-game-" + tag);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { corvind::testing::remove_tree(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// The whole file, or "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  return corvind::read_file(path).value_or("");
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace corvind::game::testing
