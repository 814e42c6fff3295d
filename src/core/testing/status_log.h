// Test double of a status reporter: records every report, in order, from any
// thread (download batches report from their workers).
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/shared_state.h"

namespace corvind::testing {

struct StatusLog {
  std::mutex lock;  // guards entries
  std::vector<std::pair<std::string, float>> entries;
  StatusFn fn() {
    return [this](const std::string& text, float fraction) {
      std::lock_guard<std::mutex> hold(lock);
      entries.emplace_back(text, fraction);
    };
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.first);
    return out;
  }
};

}  // namespace corvind::testing
