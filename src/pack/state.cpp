/*
 * Reads and writes the pack state as JSON. pack_state_from_json parses the text, then read_fields
 * walks the root as a two-field State record and hands each field to read_metas or read_installed,
 * which use read_entry and read_optional for nested records. Any fault returns at once as an
 * error, so a partly read State is never returned. read_pack_state keeps only success or failure.
 * pack_state_to_json builds the same shape by hand from fixed key text and
 * json::append_json_string, so the reader accepts what it writes.
 */
#include "pack/state.h"

#include "core/json_strict.h"
#include "core/text.h"

namespace corvind::pack {

namespace {

using json::Node;

// Builds the error for a node of the wrong kind; `expected` names what was wanted, such as "a
// string" or "struct Entry".
Status wrong_type(const Node& n, std::string_view expected) {
  return fail(json::invalid_type(n, expected));
}

// Only a JSON string is accepted; on failure `out` is left unchanged.
Status read_text(const Node& n, std::string& out) {
  if (n.kind != Node::String) return wrong_type(n, "a string");
  out = n.text;
  return {};
}

// Only a JSON true or false is accepted; a quoted "false" fails.
Status read_bool(const Node& n, bool& out) {
  if (n.kind != Node::Bool) return wrong_type(n, "a boolean");
  out = n.boolean;
  return {};
}

// A record read from an object (listed keys once each, others skipped, every
// listed key required unless `optional_last`) or from an array of exactly its
// field count. `read(i, node)` reads field i.
template <std::size_t N, class F>
Status read_fields(const Node& n, std::string_view name, const char* const (&keys)[N],
                   bool optional_last, F read) {
  // Array form is positional, so element i is field i. A length other than N fails before any
  // field is read: five elements fail for Entry's six fields, even though the object form may
  // leave out the last one.
  if (n.kind == Node::Array) {
    if (n.items.size() != N)
      return fail(format("invalid length {}, expected struct {} with {} elements", n.items.size(),
                         name, N));
    for (std::size_t i = 0; i < N; ++i)
      if (auto r = read(i, n.items[i]); !r) return r;
    return {};
  }
  if (n.kind != Node::Object) return wrong_type(n, format("struct {}", name));
  // seen marks which listed keys read_members found, so the loop below can report the first
  // missing key in key order.
  bool seen[N] = {};
  if (auto r = json::read_members(n, keys, seen, read); !r) return r;
  // A missing key fails unless it is the last one and optional_last holds; only read_entry passes
  // true, so only Entry's "optional" may be absent.
  for (std::size_t i = 0; i < N; ++i)
    if (!seen[i] && !(optional_last && i + 1 == N))
      return fail(format("missing field `{}`", keys[i]));
  return {};
}

// Each array's order gives every key its index i for read_fields and for the array form; the
// switches in the readers below depend on this order.
constexpr const char* kOptionalKeys[] = {"name", "description", "default"};
constexpr const char* kEntryKeys[] = {"path", "url", "hash_format", "hash", "preserve", "optional"};
constexpr const char* kStateKeys[] = {"metas", "installed"};

Result<Optional> read_optional(const Node& n) {
  Optional o;
  // Index 0 is name, 1 is description, and the default case is index 2, "default".
  auto r = read_fields(n, "Optional", kOptionalKeys, false, [&](std::size_t i, const Node& v) {
    switch (i) {
      case 0:
        return read_text(v, o.name);
      case 1:
        return read_text(v, o.description);
      default:
        return read_bool(v, o.default_);
    }
  });
  if (!r) return fail(r.error());
  return o;
}

Result<Entry> read_entry(const Node& n) {
  Entry e;
  // optional_last is true, so an object without "optional" leaves e.optional empty, as a new Entry
  // has it.
  auto r = read_fields(n, "Entry", kEntryKeys, true, [&](std::size_t i, const Node& v) -> Status {
    switch (i) {
      case 0:
        return read_text(v, e.path);
      case 1:
        return read_text(v, e.url);
      case 2:
        return read_text(v, e.hash_format);
      case 3:
        return read_text(v, e.hash);
      case 4:
        return read_bool(v, e.preserve);
      default: {
        // A null optional clears it; any other value must be an Optional record in object or array
        // form, so a bare false fails.
        if (v.kind == Node::Null) {
          e.optional.reset();
          return {};
        }
        auto o = read_optional(v);
        if (!o) return fail(o.error());
        e.optional = std::move(*o);
        return {};
      }
    }
  });
  if (!r) return fail(r.error());
  return e;
}

// Each map value must be a two-element array [index hash, entry or null]. out is cleared first, so
// after a failure it holds the members read before the fault.
Status read_metas(const Node& n, Metas& out) {
  if (n.kind != Node::Object) return wrong_type(n, "a map");
  out.clear();
  for (const auto& [key, value] : n.members) {
    if (value.kind != Node::Array) return wrong_type(value, "a tuple of size 2");
    if (value.items.size() != 2)
      return fail(format("invalid length {}, expected a tuple of size 2", value.items.size()));
    std::pair<std::string, std::optional<Entry>> member;
    if (auto r = read_text(value.items[0], member.first); !r) return r;
    // null leaves member.second empty, the form the writer uses for a metafile without an entry.
    if (value.items[1].kind != Node::Null) {
      auto e = read_entry(value.items[1]);
      if (!e) return fail(e.error());
      member.second = std::move(*e);
    }
    out[key] = std::move(member);  // a repeated key keeps its later value
  }
  return {};
}

// Every value must be a string; a number, null or object fails the whole map.
Status read_installed(const Node& n, std::map<std::string, std::string>& out) {
  if (n.kind != Node::Object) return wrong_type(n, "a map");
  out.clear();
  for (const auto& [key, value] : n.members) {
    std::string hash;
    if (auto r = read_text(value, hash); !r) return r;
    out[key] = std::move(hash);
  }
  return {};
}

// Writes the fields in the order of kEntryKeys and always writes "optional", as null when empty,
// which read_entry reads back.
void append_entry(std::string& out, const Entry& e) {
  out += "{\"path\":";
  json::append_json_string(out, e.path);
  out += ",\"url\":";
  json::append_json_string(out, e.url);
  out += ",\"hash_format\":";
  json::append_json_string(out, e.hash_format);
  out += ",\"hash\":";
  json::append_json_string(out, e.hash);
  out += e.preserve ? ",\"preserve\":true" : ",\"preserve\":false";
  out += ",\"optional\":";
  if (!e.optional) {
    out += "null";
  } else {
    out += "{\"name\":";
    json::append_json_string(out, e.optional->name);
    out += ",\"description\":";
    json::append_json_string(out, e.optional->description);
    out += e.optional->default_ ? ",\"default\":true}" : ",\"default\":false}";
  }
  out += '}';
}

}  // namespace

// A parse failure and a field fault both end here as an error; s is returned only when every field
// has been read.
Result<State> pack_state_from_json(std::string_view bytes) {
  auto root = json::parse(bytes);
  if (!root) return fail(root.error());
  State s;
  // Index 0 is metas and 1 is installed, as in kStateKeys; optional_last is false, so both keys
  // are required.
  auto r = read_fields(*root, "State", kStateKeys, false, [&](std::size_t i, const Node& v) {
    return i == 0 ? read_metas(v, s.metas) : read_installed(v, s.installed);
  });
  if (!r) return fail(r.error());
  return s;
}

// The error text is dropped; callers get only a State or nothing.
std::optional<State> read_pack_state(std::string_view bytes) {
  auto s = pack_state_from_json(bytes);
  if (!s) return std::nullopt;
  return std::move(*s);
}

// metas is an unordered_map, so its members come out in no set order; installed is a std::map and
// comes out in byte order of the path.
std::string pack_state_to_json(const State& state) {
  std::string out = "{\"metas\":{";
  // first suppresses the comma before the first member and is reset before the second map.
  bool first = true;
  for (const auto& [path, member] : state.metas) {
    if (!first) out += ',';
    first = false;
    json::append_json_string(out, path);
    out += ":[";
    json::append_json_string(out, member.first);
    out += ',';
    // A missing entry is written as null, which read_metas accepts.
    if (member.second)
      append_entry(out, *member.second);
    else
      out += "null";
    out += ']';
  }
  out += "},\"installed\":{";
  first = true;
  for (const auto& [path, hash] : state.installed) {
    if (!first) out += ',';
    first = false;
    json::append_json_string(out, path);
    out += ':';
    json::append_json_string(out, hash);
  }
  out += "}}";
  return out;
}

}  // namespace corvind::pack
