// Every outside address and identifier the launcher uses. Built-in defaults are
// the real services' (the maker's own are build settings); CORVIND_ENDPOINTS may
// name a JSON file whose keys replace them, which is how tests and the stand-in
// world point a real launcher at 127.0.0.1.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace corvind {

struct Endpoints {
  std::string version_manifest_host;
  std::string asset_host;
  std::string runtime_list_host;
  std::string fabric_meta;
  std::string fabric_maven;
  std::string curseforge_files;
  std::string identity_platform;
  std::string application_id;
  std::string xbox_user_auth;
  std::string site_name;
  std::string xbox_relying_party;
  std::string xsts;
  std::string minecraft_relying_party;
  std::string minecraft_services;
  std::string game_website;
  std::string profile_api;
  std::string session_service;
  std::string default_skin;
  std::string asset_service;
  std::string events_service;
  std::string social_x;
  std::string social_github;
  std::string social_discord;
  bool operator==(const Endpoints&) const = default;
};

Endpoints default_endpoints();

// Applies a JSON object of string members over `base`. An unreadable file, bad
// JSON, an unknown key or a non-string value is an error naming file and key.
Result<Endpoints> endpoints_from_file(const std::filesystem::path& file, Endpoints base);
Result<Endpoints> endpoints_from_json(std::string_view json, Endpoints base);

// The process-wide record. Set once at start (from CORVIND_ENDPOINTS) before any
// job runs; tests replace it for the world they start.
const Endpoints& endpoints();
void set_endpoints(Endpoints e);
// Reads CORVIND_ENDPOINTS when set. An error is for main to print and stop on.
Status init_endpoints_from_environment();

}  // namespace corvind
