/*
 * Reads and writes the launcher settings file as JSON. parse_settings runs json::parse, then fills
 * a Settings either from an object, whose keys go through read_members to read_field, or from an
 * array taken position by position in kSettingKeys order; read_account accepts the same two shapes
 * for the tagged account. settings_json writes the object form with fixed key order and
 * indentation. load_settings and save_settings tie these to the file under the user directory,
 * passing both account tokens through the platform's unprotect or protect step on the way in and
 * out.
 */
#include "core/settings.h"

#include "core/file_read.h"
#include "core/text.h"
#include "core/atomic_file.h"
#include "platform/platform.h"

namespace corvind {

namespace {

using json::Node;

// The position of each key is the index read_field switches on and the slot it takes in the array
// form, so this order must stay in step with read_field's cases.
constexpr const char* kSettingKeys[] = {"account",     "ram_mb", "optional",  "install_dir",
                                 "dark",        "video",  "event_code"};

Status bad(const char* what) { return fail(what); }

Status read_u32(const Node& n, std::uint32_t& out) {
  // Values above 4294967295 are refused here rather than truncated by the cast below.
  if (n.kind != Node::Unsigned || n.unsigned_value > 0xFFFFFFFFull) return bad("ram_mb");
  out = static_cast<std::uint32_t>(n.unsigned_value);
  return {};
}

Status read_bool(const Node& n, bool& out) {
  if (n.kind != Node::Bool) return bad("bool");
  out = n.boolean;
  return {};
}

Status read_opt_text(const Node& n, std::optional<std::string>& out) {
  if (n.kind == Node::Null) {
    out.reset();
    return {};
  }
  if (n.kind != Node::String) return bad("text");
  out = n.text;
  return {};
}

// The whole object replaces the previous choices, and the first non-boolean value fails the read.
Status read_choices(const Node& n, std::unordered_map<std::string, bool>& out) {
  if (n.kind != Node::Object) return bad("optional");
  out.clear();
  for (const auto& [k, v] : n.members) {
    if (v.kind != Node::Bool) return bad("optional value");
    out[k] = v.boolean;  // a repeated key keeps its last value
  }
  return {};
}

// Index 6 and any larger index fall to event_code in the default branch; callers pass indexes
// below 7, from read_members over kSettingKeys or from the array form after its length check.
Status read_field(std::size_t index, const Node& n, Settings& s) {
  switch (index) {
    case 0:
      if (n.kind == Node::Null) {
        s.account.reset();
        return {};
      } else {
        auto a = read_account(n);
        if (!a) return fail(a.error());
        s.account = std::move(*a);
        return {};
      }
    case 1: return read_u32(n, s.ram_mb);
    case 2: return read_choices(n, s.optional);
    case 3: {
      std::optional<std::string> dir;
      if (auto r = read_opt_text(n, dir); !r) return r;
      // A JSON null clears install_dir; a string is turned into a path through its UTF-8 form.
      if (dir) s.install_dir = path_from_utf8(*dir);
      else s.install_dir.reset();
      return {};
    }
    case 4: return read_bool(n, s.dark);
    case 5: return read_bool(n, s.video);
    default: return read_opt_text(n, s.event_code);
  }
}

Status read_text(const Node& n, std::string& out) {
  if (n.kind != Node::String) return bad("text");
  out = n.text;
  return {};
}

Status read_u64(const Node& n, std::uint64_t& out) {
  if (n.kind != Node::Unsigned) return bad("u64");
  out = n.unsigned_value;
  return {};
}

// Field readers of each variant, in declared order.
Status read_microsoft_field(std::size_t i, const Node& n, account::Microsoft& m) {
  switch (i) {
    case 0: return read_text(n, m.name);
    case 1: return read_text(n, m.uuid);
    case 2: return read_text(n, m.access_token);
    case 3: return read_text(n, m.refresh_token);
    default: return read_u64(n, m.expires_at);
  }
}

constexpr const char* kMicrosoftFields[] = {"name", "uuid", "access_token", "refresh_token",
                                            "expires_at"};

// Because "kind" is not among the fields, read_members skips it; every listed field must then
// occur exactly once, and a missing one fails after the walk.
template <std::size_t N, class V, class F>
Result<Account> read_variant_object(const Node& n, const char* const (&fields)[N], V v,
                                    F read_one) {
  bool seen[N] = {};
  auto r = json::read_members(n, fields, seen,
                              [&](std::size_t i, const Node& value) { return read_one(i, value, v); });
  if (!r) return fail(r.error());
  for (bool s : seen)
    if (!s) return fail("missing field");
  return Account(std::move(v));
}

template <std::size_t N, class V, class F>
Result<Account> read_variant_array(const Node& n, std::size_t fields, V v, F read_one) {
  if (n.items.size() != fields + 1) return fail("invalid length");
  for (std::size_t i = 0; i < fields; ++i)
    if (auto r = read_one(i, n.items[i + 1], v); !r) return fail(r.error());
  return Account(std::move(v));
}

Status read_offline_field(std::size_t, const Node& n, account::Offline& o) {
  return read_text(n, o.name);
}

constexpr const char* kOfflineFields[] = {"name"};


// Writes one "key": value line; value must already be JSON text, and only the last member of an
// object leaves out the trailing comma.
void put_member(std::string& out, int indent, std::string_view key, const std::string& value,
                bool last) {
  out.append(static_cast<std::size_t>(indent), ' ');
  json::append_json_string(out, key);
  out += ": ";
  out += value;
  if (!last) out += ',';
  out += '\n';
}

std::string json_quoted(std::string_view s) {
  std::string out;
  json::append_json_string(out, s);
  return out;
}

std::string account_json(const Account& a) {
  std::string out = "{\n";
  if (const auto* m = std::get_if<account::Microsoft>(&a)) {
    put_member(out, 4, "kind", json_quoted("Microsoft"), false);
    put_member(out, 4, "name", json_quoted(m->name), false);
    put_member(out, 4, "uuid", json_quoted(m->uuid), false);
    put_member(out, 4, "access_token", json_quoted(m->access_token), false);
    put_member(out, 4, "refresh_token", json_quoted(m->refresh_token), false);
    put_member(out, 4, "expires_at", std::to_string(m->expires_at), true);
  } else {
    const auto& o = std::get<account::Offline>(a);
    put_member(out, 4, "kind", json_quoted("Offline"), false);
    put_member(out, 4, "name", json_quoted(o.name), true);
  }
  // Members sit at indent 4 because the account is nested under the top-level "account" key, and
  // the closing brace gets indent 2 to line up with that key.
  return out + "  }";
}

std::string choices_json(const std::unordered_map<std::string, bool>& choices) {
  if (choices.empty()) return "{}";
  std::string out = "{\n";
  std::size_t left = choices.size();
  // left counts down so only the final member passes last as true; the order follows the
  // unordered_map's iteration, so it can differ between saves of the same choices.
  for (const auto& [k, v] : choices) put_member(out, 4, k, v ? "true" : "false", --left == 0);
  return out + "  }";
}

std::string optional_text_json(const std::optional<std::string>& t) {
  return t ? json_quoted(*t) : "null";
}

std::filesystem::path append_component(const std::string& base, const char* component) {
  // With no base, as when APPDATA is unset, the result is the bare component, a path relative to
  // the working directory.
  if (base.empty()) return std::filesystem::path(component);
  return path_from_utf8(base) / component;
}

// The account with both tokens passed through `convert` (protecting them for
// the file, or unprotecting them from it); none when either cannot be.
template <class Convert>
std::optional<Account> with_tokens(const Account& a, Convert convert) {
  const auto* m = std::get_if<account::Microsoft>(&a);
  // An Offline account carries no tokens and is returned as it is.
  if (!m) return a;
  auto access = convert(m->access_token);
  auto refresh = convert(m->refresh_token);
  if (!access || !refresh) return std::nullopt;
  account::Microsoft out = *m;
  out.access_token = std::move(*access);
  out.refresh_token = std::move(*refresh);
  return Account(std::move(out));
}

}  // namespace

Result<Account> read_account(const Node& n) {
  if (n.kind == Node::Object) {
    const Node* kind = nullptr;
    // The whole member list is scanned first so a repeated "kind" is refused before any field is
    // read; other keys are ignored here.
    for (const auto& [k, v] : n.members) {
      if (k != "kind") continue;
      if (kind) return fail("duplicate field `kind`");
      kind = &v;
    }
    if (!kind) return fail("missing field `kind`");
    if (kind->kind != Node::String) return fail("invalid kind");
    if (kind->text == "Microsoft")
      return read_variant_object(n, kMicrosoftFields, account::Microsoft{}, read_microsoft_field);
    if (kind->text == "Offline")
      return read_variant_object(n, kOfflineFields, account::Offline{}, read_offline_field);
    return fail("unknown variant");
  }
  if (n.kind == Node::Array) {
    if (n.items.empty() || n.items[0].kind != Node::String) return fail("invalid kind");
    const std::string& kind = n.items[0].text;
    if (kind == "Microsoft")
      return read_variant_array<5>(n, 5, account::Microsoft{}, read_microsoft_field);
    if (kind == "Offline")
      return read_variant_array<1>(n, 1, account::Offline{}, read_offline_field);
    return fail("unknown variant");
  }
  return fail("invalid type");
}

Result<Settings> parse_settings(std::string_view bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed) return fail(parsed.error());
  const Node& root = *parsed;
  Settings s;
  if (root.kind == Node::Object) {
    // Keys that never occur keep the values a default-constructed Settings holds; a key given
    // twice fails through read_members.
    bool seen[7] = {};
    auto r = json::read_members(root, kSettingKeys, seen,
                                [&](std::size_t i, const Node& v) { return read_field(i, v, s); });
    if (!r) return fail(r.error());
    return s;
  }
  if (root.kind == Node::Array) {
    // The array form may be shorter than seven items, leaving the trailing fields at their
    // defaults; more than seven fails.
    if (root.items.size() > 7) return fail("invalid length");
    for (std::size_t i = 0; i < root.items.size(); ++i)
      if (auto r = read_field(i, root.items[i], s); !r) return fail(r.error());
    return s;
  }
  return fail("invalid type");
}

std::string settings_json(const Settings& s) {
  std::string out = "{\n";
  // Keys are written in kSettingKeys order, so a saved file reads back through the object path of
  // parse_settings.
  put_member(out, 2, "account", s.account ? account_json(*s.account) : "null", false);
  put_member(out, 2, "ram_mb", std::to_string(s.ram_mb), false);
  put_member(out, 2, "optional", choices_json(s.optional), false);
  put_member(out, 2, "install_dir",
             s.install_dir ? json_quoted(path_text(*s.install_dir)) : std::string("null"), false);
  put_member(out, 2, "dark", s.dark ? "true" : "false", false);
  put_member(out, 2, "video", s.video ? "true" : "false", false);
  put_member(out, 2, "event_code", optional_text_json(s.event_code), true);
  return out + "}";
}

std::filesystem::path user_dir() {
  return append_component(platform::env_var("APPDATA").value_or(""), "CorvindLauncher");
}

std::filesystem::path settings_path() { return user_dir() / "launcher.json"; }

// An install directory chosen by the user wins; without one, data shares the settings directory.
std::filesystem::path data_dir(const std::optional<std::filesystem::path>& install_dir) {
  if (install_dir) return *install_dir;
  return user_dir();
}

Settings load_settings() {
  const auto bytes = read_file(settings_path());
  // When read_file gives nothing, or the bytes fail parse_settings, default settings are returned
  // and the reason is dropped.
  if (!bytes) return Settings{};
  auto parsed = parse_settings(*bytes);
  if (!parsed) return Settings{};
  // Tokens that do not unprotect (the file of another user or machine) leave
  // the player signed out; every other value of the file stands.
  if (parsed->account) parsed->account = with_tokens(*parsed->account, platform::unprotect_secret);
  return std::move(*parsed);
}

void save_settings(const Settings& s) {
  // Tokens reach the file only protected (on Windows); one that cannot be is
  // not written at all, and the account is saved as none until a later save.
  Settings stored = s;
  if (stored.account) stored.account = with_tokens(*stored.account, platform::protect_secret);
  // The file holds tokens: owner-only, and on disk before it replaces the old one.
  (void)write_atomic(settings_path(), settings_json(stored),
                          WriteOptions{.durable = true, .owner_only = true});
}

}  // namespace corvind
