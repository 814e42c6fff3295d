// The client's JSON value (nlohmann's: members sorted by key, a repeated key
// keeps its last value), read through the strict reader for its descriptions,
// and the form encoding of post_form.
#include <cstdio>

#include "core/json_strict.h"
#include "core/text.h"
#include "net/http.h"

namespace corvind::net {

namespace {

// Deeper nesting is refused before it is read: both the reader's tree and its
// destruction recurse, and a hostile body could otherwise exhaust the stack.
constexpr std::size_t kMaxDepth = 128;

// Where the nesting first goes past kMaxDepth, or npos.
std::size_t too_deep_at(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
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
  if (const std::size_t at = too_deep_at(text); at != std::string_view::npos) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return fail(format("recursion limit exceeded at line {} column {}", line, column));
  }
  auto node = json::parse(text);
  if (!node) return fail(node.error());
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
