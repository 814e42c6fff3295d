// Plain records that travel between subsystems and through SharedState.
// Readers and writers of their file and wire forms live with their subsystem
// (settings here in core, events and pack state in pack/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "core/gui_context.h"

namespace corvind {

namespace account {
// Signed in with a Microsoft account.
struct Microsoft {
  std::string name;
  std::string uuid;           // profile id as the Minecraft services give it
  std::string access_token;   // Minecraft services token, used to start the game
  std::string refresh_token;  // Microsoft refresh token, used for renewal
  std::uint64_t expires_at = 0;  // Unix seconds
  bool operator==(const Microsoft&) const = default;
};
// Known only by name (testing).
struct Offline {
  std::string name;
  bool operator==(const Offline&) const = default;
};
}  // namespace account

using Account = std::variant<account::Microsoft, account::Offline>;

const std::string& account_name(const Account& a);

// The optional-mod part of a pack entry; also what the options panel lists.
struct Optional {
  std::string name;
  std::string description;  // "" when the metafile has none
  bool default_ = false;    // "default": on when the user made no choice
  bool operator==(const Optional&) const = default;
};

// The pack an event names.
struct PackRef {
  std::optional<std::string> url;                      // its pack.toml
  std::unordered_map<std::string, std::string> files;  // pack file name -> absolute URL
  bool operator==(const PackRef&) const = default;
};

// The events service's answer.
struct Event {
  std::string id;  // also the event's folder name under "events"
  std::string name;
  std::optional<std::string> image;
  std::optional<std::string> url;
  std::optional<std::uint32_t> ram_mb;
  std::optional<std::string> server;
  PackRef pack;
  bool operator==(const Event&) const = default;
};

struct Skin {
  TextureHandle texture;  // nearest-neighbour filtering
  std::string owner;      // account name the skin was fetched for
  bool slim = false;
};

struct Ad {
  std::optional<TextureHandle> image;  // texture "ad-{}" with the slot key
  std::string title;
  std::string url;
};

struct DeviceCode {
  std::string user_code;
  std::string verification_uri;
  bool operator==(const DeviceCode&) const = default;
};

}  // namespace corvind
