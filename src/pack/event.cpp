/*
 * Turns a user's event code into an Event. The code is trimmed of Unicode White_Space, must be 4
 * to 256 scalar values long, and is POSTed once as {"code":…} to the events service. HTTP statuses
 * map to Spanish messages, and a successful body goes through a strict JSON reader. The reader
 * takes each listed key at most once through json::read_members and skips unknown keys. It
 * requires id, name and pack, and the id must then pass the folder-safe check before the event is
 * returned.
 */
#include "pack/event.h"

#include "core/endpoints.h"
#include "core/json_strict.h"
#include "core/text.h"
#include "pack/state.h"

namespace corvind::pack {

namespace {

using json::Node;

// Unicode White_Space.
bool is_white_space(char32_t c) {
  // 0x09–0x0D covers tab, line feed, vertical tab, form feed and carriage return. The 0x2000 range
  // stops at 0x200A, so zero-width space (0x200B) is not trimmed.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The scalar value whose UTF-8 form starts at `at` and its length; an invalid
// sequence gives length 0 (such bytes are never white space).
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
  // stray continuation byte or 0xF8 and above gives 0. For example, 0xC3 >> 5 is 6, so the length
  // is 2.
  std::size_t len = b0 < 0x80         ? 1
                    : (b0 >> 5) == 6  ? 2
                    : (b0 >> 4) == 14 ? 3
                    : (b0 >> 3) == 30 ? 4
                                      : 0;
  if (len == 0 || at + len > s.size()) return {0, 0};
  // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. For
  // "ñ" (C3 B1): (0x03 << 6) | 0x31 = 0xF1.
  char32_t c = len == 1 ? b0 : (b0 & (0x7F >> len));
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if (!continuation(b)) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, len};
}

// Counts the bytes that are not continuations, so each multi-byte character counts once: "ñañá" is
// 8 bytes but 4 characters.
std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += !continuation(static_cast<unsigned char>(c));
  return n;
}

using json::invalid_type;

// Null becomes an absent value, a string its text; any other kind is an "invalid type" error.
Result<std::optional<std::string>> optional_text(const Node& n) {
  if (n.kind == Node::Null) return std::optional<std::string>();
  if (n.kind != Node::String) return fail(invalid_type(n, "a string"));
  return std::optional<std::string>(n.text);
}

Result<std::optional<std::uint32_t>> optional_u32(const Node& n) {
  switch (n.kind) {
    case Node::Null:
      return std::optional<std::uint32_t>();
    case Node::Unsigned:
      // Values up to 4294967295 fit. 4294967296 falls through to the same "invalid value" text a
      // negative integer gets, while floats and strings reach the default branch's "invalid type".
      if (n.unsigned_value <= 0xFFFFFFFFull)
        return std::optional<std::uint32_t>(static_cast<std::uint32_t>(n.unsigned_value));
      [[fallthrough]];
    case Node::Negative:
      return fail(format("invalid value: {}, expected u32", json::describe(n)));
    default:
      return fail(invalid_type(n, "u32"));
  }
}

// Walks an object's members for the listed keys, each at most once.
template <std::size_t N, class F>
Status read_members(const Node& n, std::string_view record, const char* const (&keys)[N],
                    bool (&seen)[N], F read) {
  // A non-object gets "expected struct <record>", as when an array is sent for the Event.
  if (n.kind != Node::Object) return fail(invalid_type(n, format("struct {}", record)));
  return json::read_members(n, keys, seen, read);
}

constexpr const char* kPackRefKeys[] = {"url", "files"};
constexpr const char* kEventKeys[] = {"id", "name", "image", "url", "ram_mb", "server", "pack"};

Result<PackRef> read_pack_ref(const Node& n) {
  PackRef p;
  bool seen[2] = {};
  auto r =
      read_members(n, "PackRef", kPackRefKeys, seen, [&](std::size_t i, const Node& v) -> Status {
        // Index 0 is "url", a nullable string. Index 1 is "files": null leaves the map empty, and
        // otherwise it must be an object whose every value is a string.
        if (i == 0) {
          auto url = optional_text(v);
          if (!url) return fail(url.error());
          p.url = std::move(*url);
          return {};
        }
        if (v.kind == Node::Null) return {};
        if (v.kind != Node::Object) return fail(invalid_type(v, "a map"));
        for (const auto& [name, url] : v.members) {
          if (url.kind != Node::String) return fail(invalid_type(url, "a string"));
          p.files[name] = url.text;  // a repeated name keeps its later URL
        }
        return {};
      });
  if (!r) return fail(r.error());
  return p;
}

// append_json_string writes the code as an escaped JSON string, so "AbCd" becomes {"code":"AbCd"}.
std::string code_body(std::string_view code) {
  std::string body = "{\"code\":";
  json::append_json_string(body, code);
  body += '}';
  return body;
}

}  // namespace

std::string trim_code(std::string_view code) {
  std::size_t begin = 0, end = code.size();
  // Leading trim stops at the first character that is not White_Space or cannot be decoded.
  while (begin < end) {
    const auto [c, len] = decode_at(code, begin);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  while (end > begin) {
    // Steps back over at most three continuation bytes to reach the last character's lead byte.
    // The character is trimmed only if it decodes to exactly the bytes up to `end`. With "\xff ",
    // the space goes, then 0xFF decodes with length 0, so it stays.
    std::size_t lead = end - 1;
    while (lead > begin && end - lead < 4 && continuation(static_cast<unsigned char>(code[lead])))
      --lead;
    const auto [c, len] = decode_at(code, lead);
    if (len != end - lead || !is_white_space(c)) break;
    end = lead;
  }
  return std::string(code.substr(begin, end - begin));
}

// One to 64 bytes of lowercase ASCII letters, digits, "_" and "-". Slashes, dots and capitals are
// rejected, so "../x" cannot name a folder outside events.
bool valid_event_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

Result<Event> event_from_json(std::string_view body) {
  auto root = json::parse(body);
  if (!root) return fail(root.error());
  Event e;
  // seen follows kEventKeys: 0 id, 1 name, 2 image, 3 url, 4 ram_mb, 5 server, 6 pack.
  bool seen[7] = {};
  auto r =
      read_members(*root, "Event", kEventKeys, seen, [&](std::size_t i, const Node& v) -> Status {
        switch (i) {
          case 0:
          case 1: {
            if (v.kind != Node::String) return fail(invalid_type(v, "a string"));
            (i == 0 ? e.id : e.name) = v.text;
            return {};
          }
          case 4: {
            auto ram = optional_u32(v);
            if (!ram) return fail(ram.error());
            e.ram_mb = *ram;
            return {};
          }
          case 6: {
            auto pack = read_pack_ref(v);
            if (!pack) return fail(pack.error());
            e.pack = std::move(*pack);
            return {};
          }
          default: {
            auto text = optional_text(v);
            if (!text) return fail(text.error());
            (i == 2 ? e.image : i == 3 ? e.url : e.server) = std::move(*text);
            return {};
          }
        }
      });
  if (!r) return fail(r.error());
  // Only id, name and pack are required; the other fields stay empty when absent.
  for (const std::size_t required : {0, 1, 6})
    if (!seen[required]) return fail(format("missing field `{}`", kEventKeys[required]));
  return e;
}

Result<Event> redeem_event(const std::string& code) {
  return redeem_event(net::shared_client(), code);
}

Result<Event> redeem_event(net::Client& client, const std::string& code) {
  const std::string trimmed = trim_code(code);
  const std::size_t length = scalar_count(trimmed);
  // The length is checked on the trimmed code in characters, before any request, so a code that is
  // too short or too long sends nothing.
  if (length < 4 || length > 256) return fail("El código debe tener entre 4 y 256 caracteres.");

  net::Request request;
  request.method = "POST";
  request.url = format("{}/v1/redeem", endpoints().events_service);
  request.headers.push_back({"Content-Type", "application/json"});
  // The request carries no Accept header; the tests check that it is absent.
  request.default_accept = false;
  request.body = code_body(trimmed);
  // A single attempt with the body bounded by kTextLimit; a refused connection fails here without
  // a retry.
  auto answer = net::send_once(client, request, net::kTextLimit);
  if (!answer) return fail(format("Sin conexión con el servidor de eventos: {}", answer.error()));

  // 404, 410 and 429 have their own texts, and any other status of 400 or more gets a generic one.
  // Statuses below 400, 204 included, go on to body reading.
  switch (answer->status) {
    case 404:
      return fail("Código no válido.");
    case 410:
      return fail("Este evento ya terminó.");
    case 429:
      return fail("Demasiados intentos, espera un minuto.");
    default:
      if (answer->status >= 400)
        return fail(format("Servidor de eventos: HTTP {}", answer->status));
  }
  // An unreadable body and an unparsable one share the "Respuesta de eventos no válida" prefix.
  // Only a timeout drops the "Failed to read JSON" part.
  if (answer->body_error) {
    // A read that timed out is named as such; any other broken body is unreadable JSON.
    const std::string inner = answer->body_timed_out
                                  ? *answer->body_error
                                  : format("Failed to read JSON: {}", *answer->body_error);
    return fail(format("Respuesta de eventos no válida: {}", inner));
  }
  auto event = event_from_json(answer->body);
  if (!event)
    return fail(format("Respuesta de eventos no válida: {}",
                       format("Failed to read JSON: {}", event.error())));
  // Checked after parsing because the id becomes a folder name under the data folder.
  if (!valid_event_id(event->id)) return fail("El evento tiene un id no válido.");
  return event;
}

}  // namespace corvind::pack
