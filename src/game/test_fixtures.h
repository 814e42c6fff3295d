// Test helpers: the real version documents of the shared fixtures.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "net/http.h"

namespace corvind::game::testing {

// versions/<id>.json of the Mojang fixtures, parsed; aborts the test binary
// with a clear message when the fixtures are missing.
inline net::Json version_fixture(const std::string& id) {
  const std::string path = std::string(CORVIND_FIXTURES) + "/mojang/versions/" + id + ".json";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return net::Json::parse(text);  // throws (failing the test) when missing or broken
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
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace corvind::game::testing
