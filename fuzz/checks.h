// Inside the fuzz targets: one check per reader (targets.cpp lists them) and
// the properties several of them share.
#pragma once

#include <string>
#include <string_view>

namespace corvind::fuzz {

std::string check_json_strict(std::string_view input);
std::string check_parse_json(std::string_view input);
std::string check_settings(std::string_view input);
std::string check_pack_state(std::string_view input);
std::string check_event(std::string_view input);
std::string check_pack_toml(std::string_view input);
std::string check_index_toml(std::string_view input);
std::string check_meta_toml(std::string_view input);
std::string check_gunzip(std::string_view input);
std::string check_base64(std::string_view input);
std::string check_texture(std::string_view input);
std::string check_bmp(std::string_view input);
std::string check_path(std::string_view input);

// "" when `error` is a reader's text the user may see: not empty, and no
// library's internal tag or exception text in it.
std::string check_user_text(const std::string& error, std::string_view input);

// "" when `error` also ends in " at line L column C" with a position that lies
// within `input`.
std::string check_positioned(const std::string& error, std::string_view input);

}  // namespace corvind::fuzz
