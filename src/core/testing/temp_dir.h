// A scratch folder for one test, removed with everything in it at the end.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/file_read.h"

namespace corvind::testing {

// Removes `path` and everything under it as far as it can, and always ends: a
// file still busy (on Windows a program that has just ended can hold its
// files a moment longer) is tried again for about a second, then left behind.
// The library's remove_all(path, error) can retry such a file for ever.
inline void remove_tree(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec))) {
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    for (const fs::path& child : children) remove_tree(child);
  }
  for (int attempt = 0; attempt < 50; ++attempt) {
    fs::remove(path, ec);
    if (!ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct TempDir {
  std::filesystem::path root;
  explicit TempDir(const std::string& label = "test") {
    std::random_device random;
    root = std::filesystem::temp_directory_path() /
           ("corvind-" + label + "-" + std::to_string(random()));
    std::filesystem::create_directories(root);
  }
  ~TempDir() { remove_tree(root); }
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
