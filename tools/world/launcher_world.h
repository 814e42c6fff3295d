// The maker's asset service as the start-up work sees it: latest.json naming a
// published executable with its SHA-256, the executable itself, and ads.json
// with the pictures of its two slots.
#pragma once

#include <string>
#include <string_view>

#include "world/world.h"

namespace corvind::world {

inline constexpr std::string_view kLatestPath = "/launcher/latest.json";
inline constexpr std::string_view kAdsPath = "/launcher/ads.json";

struct Release {
  std::string version;
  std::string url;     // of the executable
  std::string sha256;  // its real digest, lower-case hexadecimal
};

// Serves `executable` under "/launcher/download/" and a latest.json naming it.
Release serve_release(World& world, const std::string& version, std::string executable);

// {"version": ..., "windows": ..., "windows_sha256": ...}, compact.
std::string latest_json(const Release& release);

// Both ad slots, each with a PNG picture, a title and an address.
void serve_ads(World& world);

}  // namespace corvind::world
