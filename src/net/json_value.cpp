// The client's JSON value (nlohmann's: members sorted by key, a repeated key
// keeps its last value), read through the strict reader for its descriptions,
// and the form encoding of post_form.
#include <cstdio>

#include "core/json_strict.h"
#include "core/text.h"
#include "net/http.h"

namespace corvind::net {

namespace {

// The first number beyond the double range, in document order: a dynamic value
// cannot hold it, so the whole document is refused with its text.
const json::Node* out_of_range(const json::Node& n) {
  if (n.beyond_range_line) return &n;
  for (const auto& item : n.items)
    if (const auto* found = out_of_range(item)) return found;
  for (const auto& [key, value] : n.members)
    if (const auto* found = out_of_range(value)) return found;
  return nullptr;
}

Json to_value(json::Node& n) {
  switch (n.kind) {
    case json::Node::Null:
      return nullptr;
    case json::Node::Bool:
      return n.boolean;
    case json::Node::Unsigned:
      return n.unsigned_value;
    case json::Node::Negative:
      return n.negative_value;
    case json::Node::Float:
      return n.float_value;
    case json::Node::String:
      return std::move(n.text);
    case json::Node::Array: {
      Json a = Json::array();
      for (auto& item : n.items) a.push_back(to_value(item));
      return a;
    }
    case json::Node::Object: {
      Json o = Json::object();
      for (auto& [key, value] : n.members) o[key] = to_value(value);  // a later repeat overwrites
      return o;
    }
  }
  return nullptr;
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  auto node = json::parse(text);
  if (!node) return fail(node.error());
  if (const auto* bad = out_of_range(*node)) return fail(json::number_error(*bad));
  return to_value(*node);
}

std::string compact_json(const Json& value) {
  // Strings of the value are meant to be UTF-8; a stray invalid byte becomes
  // U+FFFD instead of an exception.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view text) {
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
          c == '-' || c == '.' || c == '_') {
        out += ch;
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) out += '&';
    encode(out, pairs[i].first);
    out += '=';
    encode(out, pairs[i].second);
  }
  return out;
}

Result<Json> answer_json(const Answer& answer) {
  if (answer.body_error) {
    if (answer.body_timed_out) return fail(*answer.body_error);
    return fail(format("Failed to read JSON: {}", *answer.body_error));
  }
  auto value = parse_json(answer.body);
  if (!value) return fail(format("Failed to read JSON: {}", value.error()));
  return value;
}

}  // namespace corvind::net
