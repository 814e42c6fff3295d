#include "core/json_strict.h"

#include <nlohmann/json.hpp>

#include "core/text.h"

namespace corvind::json {

namespace {

constexpr std::size_t kMaxDepth = 128;

// Builds Nodes from nlohmann's SAX events, keeping member order and repeats.
struct Builder {
  Node root;
  std::vector<Node*> open;  // containers being filled, innermost last
  std::string pending_key;
  std::string error;
  bool too_deep = false;

  // Both the tree and its destruction recurse: a hostile document nested
  // without end must not exhaust the stack.
  bool enter(Node n) {
    if (open.size() >= kMaxDepth) {
      too_deep = true;
      return false;
    }
    open.push_back(&place(std::move(n)));
    return true;
  }

  Node& place(Node n) {
    if (open.empty()) {
      root = std::move(n);
      return root;
    }
    Node& parent = *open.back();
    if (parent.kind == Node::Array) {
      parent.items.push_back(std::move(n));
      return parent.items.back();
    }
    parent.members.emplace_back(std::move(pending_key), std::move(n));
    return parent.members.back().second;
  }

  bool null() { return place(Node{}), true; }
  bool boolean(bool v) {
    Node n;
    n.kind = Node::Bool;
    n.boolean = v;
    return place(std::move(n)), true;
  }
  bool number_integer(std::int64_t v) {
    Node n;
    if (v >= 0) {
      n.kind = Node::Unsigned;
      n.unsigned_value = static_cast<std::uint64_t>(v);
    } else {
      n.kind = Node::Negative;
      n.negative_value = v;
    }
    return place(std::move(n)), true;
  }
  bool number_unsigned(std::uint64_t v) {
    Node n;
    n.kind = Node::Unsigned;
    n.unsigned_value = v;
    return place(std::move(n)), true;
  }
  bool number_float(double v, const std::string&) {
    Node n;
    n.kind = Node::Float;
    n.float_value = v;
    return place(std::move(n)), true;
  }
  bool string(std::string& v) {
    Node n;
    n.kind = Node::String;
    n.text = std::move(v);
    return place(std::move(n)), true;
  }
  bool binary(std::vector<std::uint8_t>&) { return false; }
  bool start_object(std::size_t) {
    Node n;
    n.kind = Node::Object;
    return enter(std::move(n));
  }
  bool key(std::string& k) {
    pending_key = std::move(k);
    return true;
  }
  bool end_object() {
    open.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Node n;
    n.kind = Node::Array;
    return enter(std::move(n));
  }
  bool end_array() {
    open.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error = e.what();
    return false;
  }
};

// Line and column (both from 1) of the byte at `offset`.
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// Offset of the first bracket that opens nesting level kMaxDepth + 1.
std::size_t deep_offset(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// nlohmann's text reads "[json.exception.parse_error.101] parse error at line L,
// column C: syntax error while parsing value - ..."; keep the part after the position.
std::string reason_of(const std::string& what) {
  const auto colon = what.find(": ");
  std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
  if (reason.empty()) reason = "invalid JSON";
  return reason;
}

}  // namespace

const Node* Node::find(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

Result<Node> parse(std::string_view text) {
  // nlohmann would skip a byte-order mark; this reader must refuse it.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    return fail("expected value at line 1 column 1");
  // The SAX parser reports positions through its exception; count them ourselves
  // from the byte offset so the form is ours.
  struct Sax : Builder {
    std::size_t error_offset = 0;
    bool parse_error(std::size_t pos, const std::string& tok, const nlohmann::detail::exception& e) {
      error_offset = pos == 0 ? 0 : pos - 1;
      return Builder::parse_error(pos, tok, e);
    }
  } sax;
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                            nlohmann::json::input_format_t::json, true);
  if (!ok && sax.too_deep) {
    // The parser stopped on the bracket it was just given.
    const auto [line, column] = line_column(text, deep_offset(text));
    return fail(format("recursion limit exceeded at line {} column {}", line, column + 1));
  }
  if (!ok) {
    const auto [line, column] = line_column(text, sax.error_offset);
    return fail(format("{} at line {} column {}", reason_of(sax.error), line, column + 1));
  }
  return std::move(sax.root);
}

void append_json_string(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += hex[b >> 4];
          out += hex[b & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string describe(const Node& n) {
  switch (n.kind) {
    case Node::Null: return "null";
    case Node::Bool: return format("boolean `{}`", n.boolean);
    case Node::Unsigned: return format("integer `{}`", n.unsigned_value);
    case Node::Negative: return format("integer `{}`", n.negative_value);
    case Node::Float: {
      // serde prints floats in their shortest form, always with a fraction.
      std::string t = detail::to_text(n.float_value);
      if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
      return format("floating point `{}`", t);
    }
    case Node::String: return format("string \"{}\"", n.text);
    case Node::Array: return "sequence";
    case Node::Object: return "map";
  }
  return "value";
}

}  // namespace corvind::json
