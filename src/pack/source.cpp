/*
 * Builds the URLs that pack files are fetched from and checks fetched pack documents against their
 * digests. A PackSource is either a folder base or an event's file map. For a folder base, each
 * name is percent-encoded piece by piece and appended. For a file map, a name must match a key
 * exactly. default_pack_source and event_pack_source choose the variant, and resolve_pack_file_url
 * dispatches on it.
 */
#include "pack/source.h"

#include <optional>

#include "core/endpoints.h"
#include "core/text.h"
#include "net/digest.h"

namespace corvind::pack {

namespace {

// The folder part of a URL: the text before its last "/" (all of it without one).
std::string folder_of(std::string_view url) {
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(0, slash));
}

// These are the URI unreserved characters of RFC 3986. Every other byte is percent-encoded.
bool kept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Only these exact lower-case names are known, so "SHA1" and "sha-256" give nullopt.
std::optional<net::HashKind> hash_kind(std::string_view format) {
  if (format == "sha1") return net::HashKind::Sha1;
  if (format == "sha256") return net::HashKind::Sha256;
  if (format == "sha512") return net::HashKind::Sha512;
  return std::nullopt;
}

}  // namespace

PackSource default_pack_source() {
  // Taking the folder of the pack.toml URL leaves asset_service followed by "/pack".
  return source::Base{folder_of(format("{}/pack/pack.toml", endpoints().asset_service))};
}

PackSource event_pack_source(const Event& event) {
  // A present URL wins and the file map is ignored. Without one, the map is used even when it is
  // empty.
  if (!event.pack.url) return source::Files{event.pack.files};
  return source::Base{folder_of(*event.pack.url)};
}

Result<std::string> resolve_pack_file_url(const PackSource& source, std::string_view name) {
  // A folder source never fails. A map source fails with the name when there is no exact key.
  if (const auto* base = std::get_if<source::Base>(&source)) return join_url(base->base, name);
  const auto& files = std::get<source::Files>(source).files;
  const auto found = files.find(std::string(name));
  if (found == files.end()) return fail(format("{} falta en el pack del evento", name));
  return found->second;
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. Each "/" starts a
// new piece, so "/a b/" gives "", "a%20b" and "".
std::vector<std::string> encode_path_segments(std::string_view relative) {
  static const char hex[] = "0123456789ABCDEF";
  // Starts with one empty piece, so an empty input gives one empty piece and join_url adds only
  // "/".
  std::vector<std::string> pieces(1);
  for (const char c : relative) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/') {
      pieces.emplace_back();
    } else if (kept(b)) {
      pieces.back() += c;
    } else {
      pieces.back() += '%';
      // High nibble first: a space (0x20) becomes "%20".
      pieces.back() += hex[b >> 4];
      pieces.back() += hex[b & 15];
    }
  }
  return pieces;
}

std::string join_url(std::string_view base, std::string_view relative) {
  // The base is not checked or trimmed, so a base ending in "/" ends up with "//" before the first
  // piece.
  std::string out(base);
  out += '/';
  bool first = true;
  for (const auto& piece : encode_path_segments(relative)) {
    if (!first) out += '/';
    first = false;
    out += piece;
  }
  return out;
}

Status check_pack_hash(std::string_view hash_format, std::string_view expected,
                       std::string_view bytes) {
  const auto kind = hash_kind(hash_format);
  // An unknown format passes without hashing anything.
  if (!kind) return {};
  if (!net::digest_matches(net::hex_digest(*kind, bytes), expected))
    return fail("hash del pack no coincide");
  return {};
}

}  // namespace corvind::pack
