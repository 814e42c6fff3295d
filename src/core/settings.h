// launcher.json: the one settings file, in the per-user folder. Only the GUI
// thread reads and writes it; jobs get copies of what they need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/json_strict.h"
#include "core/records.h"
#include "core/result.h"

namespace corvind {

struct Settings {
  std::optional<Account> account;
  std::uint32_t ram_mb = 4096;
  std::unordered_map<std::string, bool> optional;  // pack entry path -> on/off
  std::optional<std::filesystem::path> install_dir;
  bool dark = true;
  bool video = true;
  std::optional<std::string> event_code;
  bool operator==(const Settings&) const = default;
};

// Never fails: anything unreadable gives the default record.
Settings load_settings();
// Writes the whole record atomically; a failure is not reported.
void save_settings(const Settings& settings);

// install_dir when given, else the per-user folder. Reads APPDATA afresh.
std::filesystem::path data_dir(const std::optional<std::filesystem::path>& install_dir);
// APPDATA/CorvindLauncher; the relative "CorvindLauncher" when APPDATA is unset.
std::filesystem::path user_dir();
std::filesystem::path settings_path();

// The strict reader and the byte-exact writer behind load/save.
Result<Settings> parse_settings(std::string_view bytes);
std::string settings_json(const Settings& settings);
Result<Account> read_account(const json::Node& value);

}  // namespace corvind
