// Launch arguments of the version documents: "arguments"."jvm" and
// "arguments"."game" arrays expanded into the texts handed to Java, with their
// "${name}" placeholders filled in. Pure: no state, no file system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/http.h"

namespace corvind::game {

// The values put into launch arguments. Holds references only: the play run
// builds it from its own locals and keeps them alive while it expands.
struct LaunchVars {
  const std::filesystem::path& natives_dir;
  const std::string& classpath_separator;
  const std::string& classpath;
  const std::filesystem::path& install_root;  // libraries and assets live under it
  const std::filesystem::path& game_dir;
  const std::string& version_name;
  const std::string& player_name;
  const net::Json& version_doc;  // the vanilla document: names the asset index
  const std::string& uuid;
  const std::string& access_token;
  const std::string& user_type;
};

// `arguments` is an "arguments"."jvm" or "arguments"."game" value, JSON null
// when missing. Conditional entries are kept only when their rules allow them.
std::vector<std::string> expand_arguments(const LaunchVars& vars, const net::Json& arguments);

// Replaces the seventeen known placeholders, in a fixed order; unknown ones stay.
std::string substitute_placeholders(const LaunchVars& vars, const std::string& text);

}  // namespace corvind::game
