// The JSON readers: the strict reader against a reference reader, the dynamic
// value and the three records, each written back and read again.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "checks.h"
#include "core/json_strict.h"
#include "core/settings.h"
#include "net/http.h"
#include "pack/event.h"
#include "pack/state.h"

namespace corvind::fuzz {

namespace {

// JSON has no place for a raw NUL byte: not white space, and escaped in strings.
std::string check_no_nul(std::string_view input) {
  if (input.find('\0') != std::string_view::npos) return "accepted a document holding a NUL byte";
  if (input.starts_with("\xEF\xBB\xBF")) return "accepted a document behind a byte-order mark";
  return "";
}

bool has_out_of_range(const json::Node& n) {
  if (n.beyond_range_line) return true;
  for (const auto& item : n.items)
    if (has_out_of_range(item)) return true;
  for (const auto& [key, value] : n.members)
    if (has_out_of_range(value)) return true;
  return false;
}

// One text per tree, kinds included, which parses back to the same tree.
void canonical(const json::Node& n, std::string& out) {
  switch (n.kind) {
    case json::Node::Null:
      out += "null";
      return;
    case json::Node::Bool:
      out += n.boolean ? "true" : "false";
      return;
    case json::Node::Unsigned:
      out += std::to_string(n.unsigned_value);
      return;
    case json::Node::Negative:
      out += std::to_string(n.negative_value);
      return;
    case json::Node::Float: {
      if (n.beyond_range_line) {
        out += n.float_value < 0 ? "-1e999" : "1e999";
        return;
      }
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", n.float_value);
      std::string t = buf;
      if (t.find_first_of(".e") == std::string::npos) t += ".0";
      out += t;
      return;
    }
    case json::Node::String:
      json::append_json_string(out, n.text);
      return;
    case json::Node::Array:
      out += '[';
      for (std::size_t i = 0; i < n.items.size(); ++i) {
        if (i) out += ',';
        canonical(n.items[i], out);
      }
      out += ']';
      return;
    case json::Node::Object:
      out += '{';
      for (std::size_t i = 0; i < n.members.size(); ++i) {
        if (i) out += ',';
        json::append_json_string(out, n.members[i].first);
        out += ':';
        canonical(n.members[i].second, out);
      }
      out += '}';
      return;
  }
}

std::string canonical(const json::Node& n) {
  std::string out;
  canonical(n, out);
  return out;
}

// A record file: what it reads holds no NUL byte, and what the writer makes of
// it reads back as the same record.
template <class Read, class Write>
std::string check_record(std::string_view input, Read read, Write write) {
  const auto record = read(input);
  if (!record) return check_user_text(record.error(), input);
  if (auto bad = check_no_nul(input); !bad.empty()) return bad;
  const std::string written = write(*record);
  const auto again = read(written);
  if (!again) return "a written record does not read back: " + again.error();
  if (*again != *record) return "a written record reads back otherwise: " + written;
  return "";
}

}  // namespace

std::string check_json_strict(std::string_view input) {
  const auto node = json::parse(input);
  if (!node) {
    if (auto bad = check_positioned(node.error(), input); !bad.empty()) return bad;
  } else {
    if (auto bad = check_no_nul(input); !bad.empty()) return bad;
    const std::string text = canonical(*node);
    const auto again = json::parse(text);
    if (!again) return "its own rendering does not read back: " + again.error();
    if (canonical(*again) != text) return "reading back changed the tree: " + text;
  }
  // The reference reader takes a NUL byte for the end of the input, skips a
  // byte-order mark, refuses numbers beyond the double range even where they
  // would be skipped, and has no depth limit; everywhere else both must agree.
  const bool comparable = input.find('\0') == std::string_view::npos &&
                          !input.starts_with("\xEF\xBB\xBF") &&
                          !(node && has_out_of_range(*node)) &&
                          !(!node && node.error().starts_with("recursion limit exceeded"));
  if (comparable && nlohmann::json::accept(input.begin(), input.end()) != node.has_value())
    return node ? "accepted what the reference reader refuses"
                : "refused what the reference reader accepts: " + node.error();
  return "";
}

std::string check_parse_json(std::string_view input) {
  const auto value = net::parse_json(input);
  if (!value) return check_positioned(value.error(), input);
  if (auto bad = check_no_nul(input); !bad.empty()) return bad;
  const std::string compact = net::compact_json(*value);
  const auto again = net::parse_json(compact);
  if (!again) return "its compact form does not read back: " + again.error();
  if (*again != *value || net::compact_json(*again) != compact)
    return "the compact form reads back as another value: " + compact;
  return "";
}

std::string check_settings(std::string_view input) {
  return check_record(input, parse_settings, settings_json);
}

std::string check_pack_state(std::string_view input) {
  return check_record(input, pack::pack_state_from_json, pack::pack_state_to_json);
}

std::string check_event(std::string_view input) {
  const auto event = pack::event_from_json(input);
  if (!event) return check_user_text(event.error(), input);
  (void)pack::valid_event_id(event->id);
  return check_no_nul(input);
}

}  // namespace corvind::fuzz
