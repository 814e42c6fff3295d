// A scratch folder for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/file_read.h"

namespace corvind::testing {

struct TempDir {
  std::filesystem::path root;
  explicit TempDir(const std::string& label = "test") {
    std::random_device random;
    root = std::filesystem::temp_directory_path() /
           ("corvind-" + label + "-" + std::to_string(random()));
    std::filesystem::create_directories(root);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// The whole file, or "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
  return read_file(path).value_or("");
}

// Writes `bytes` to `path`, creating its folders.
inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace corvind::testing
