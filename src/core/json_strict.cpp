#include "core/json_strict.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/text.h"

namespace corvind::json {

namespace {

constexpr std::size_t kMaxDepth = 128;

// A recursive-descent reader over the whole byte range. Its texts are the ones
// every reader of ours reports, "{what} at line {} column {}", and they never
// quote the input: a broken answer can hold a token.
//
// Depth is bounded (kMaxDepth), so both this recursion and the destruction of
// the tree it builds stay shallow whatever a hostile document nests.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  std::size_t depth = 0;
  std::string error;  // set once; every step returns false after it
  // Children of the container being read at each depth, gathered here and
  // moved into a vector of the right size when it closes: growing every
  // container's own vector cost most of the reading time. Sized once, so that
  // a reference to one level survives the reading of deeper ones.
  std::vector<std::vector<Node>> items_at = std::vector<std::vector<Node>>(kMaxDepth + 1);
  std::vector<std::vector<std::pair<std::string, Node>>> members_at =
      std::vector<std::vector<std::pair<std::string, Node>>>(kMaxDepth + 1);

  bool eof() const { return at >= text.size(); }
  char peek() const { return text[at]; }

  // Lines counted so far: positions are asked for in increasing order (numbers
  // beyond the range, then at most one error), so each byte is counted once.
  std::size_t counted_to = 0, counted_line = 1, counted_line_start = 0;

  // Line and column of the byte at `offset`, both counted from 1 as the
  // readers' texts give them; `offset` == size names the end of the text and,
  // like a reader that ran out, gives the column of the last byte read.
  std::pair<std::size_t, std::size_t> line_column(std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset < counted_to) counted_to = 0, counted_line = 1, counted_line_start = 0;
    for (; counted_to < offset; ++counted_to)
      if (text[counted_to] == '\n') ++counted_line, counted_line_start = counted_to + 1;
    return {counted_line, offset - counted_line_start + (offset < text.size() ? 1 : 0)};
  }
  std::string position(std::size_t offset) {
    const auto [line, column] = line_column(offset);
    return format("at line {} column {}", line, column);
  }

  bool fail_at(std::size_t offset, std::string_view what) {
    if (error.empty()) error = format("{} {}", what, position(offset));
    return false;
  }
  bool fail_here(std::string_view what) { return fail_at(at, what); }

  void skip_space() {
    while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at;
  }

  bool literal(std::string_view word) {
    for (const char c : word) {
      if (eof()) return fail_here("EOF while parsing a value");
      if (peek() != c) return fail_here("expected ident");
      ++at;
    }
    return true;
  }

  bool value(Node& out) {
    skip_space();
    if (eof()) return fail_here("EOF while parsing a value");
    switch (peek()) {
      case 'n':
        out.kind = Node::Null;
        return literal("null");
      case 't':
        out.kind = Node::Bool;
        out.boolean = true;
        return literal("true");
      case 'f':
        out.kind = Node::Bool;
        return literal("false");
      case '"':
        out.kind = Node::String;
        return string(out.text);
      case '[':
        return array(out);
      case '{':
        return object(out);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number(out);
        return fail_here("expected value");
    }
  }

  bool enter() {
    if (++depth > kMaxDepth) return fail_here("recursion limit exceeded");
    ++at;
    return true;
  }

  template <class T>
  bool close(std::vector<T>& into, std::vector<T>& gathered) {
    into.assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    ++at;
    --depth;
    return true;
  }

  bool array(Node& out) {
    out.kind = Node::Array;
    if (!enter()) return false;
    skip_space();
    if (eof()) return fail_here("EOF while parsing a list");
    if (peek() == ']') return ++at, --depth, true;
    auto& items = items_at[depth];
    items.clear();
    for (;;) {
      items.emplace_back();
      if (!value(items.back())) return false;
      skip_space();
      if (eof()) return fail_here("EOF while parsing a list");
      if (peek() == ']') return close(out.items, items);
      if (peek() != ',') return fail_here("expected `,` or `]`");
      ++at;
      skip_space();
      if (eof()) return fail_here("EOF while parsing a list");
      if (peek() == ']') return fail_here("trailing comma");
    }
  }

  bool object(Node& out) {
    out.kind = Node::Object;
    if (!enter()) return false;
    skip_space();
    if (eof()) return fail_here("EOF while parsing an object");
    if (peek() == '}') return ++at, --depth, true;
    auto& members = members_at[depth];
    members.clear();
    for (;;) {
      if (peek() != '"') return fail_here("key must be a string");
      std::string key;
      if (!string(key)) return false;
      skip_space();
      if (eof()) return fail_here("EOF while parsing an object");
      if (peek() != ':') return fail_here("expected `:`");
      ++at;
      members.emplace_back(std::move(key), Node{});
      if (!value(members.back().second)) return false;
      skip_space();
      if (eof()) return fail_here("EOF while parsing an object");
      if (peek() == '}') return close(out.members, members);
      if (peek() != ',') return fail_here("expected `,` or `}`");
      ++at;
      skip_space();
      if (eof()) return fail_here("EOF while parsing an object");
      if (peek() == '}') return fail_here("trailing comma");
    }
  }

  // Four hex digits after "\u"; false with the error set otherwise.
  bool hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (eof()) return fail_here("EOF while parsing a string");
      const char c = peek();
      std::uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return fail_here("invalid escape");
      out = out * 16 + d;
      ++at;
    }
    return true;
  }

  static void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool escape(std::string& out) {
    ++at;  // the backslash
    if (eof()) return fail_here("EOF while parsing a string");
    const char c = peek();
    ++at;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return fail_at(at - 1, "invalid escape");
    }
    std::uint32_t unit;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      return fail_at(at - 1, "lone leading surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A leading surrogate needs its trailing half at once.
      if (text.substr(at, 2) != "\\u") {
        if (eof() || (peek() == '\\' && at + 1 == text.size()))
          return fail_at(text.size(), "EOF while parsing a string");
        return fail_here("unexpected end of hex escape");
      }
      at += 2;
      std::uint32_t low;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF)
        return fail_at(at - 1, "lone leading surrogate in hex escape");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  bool string(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
      // A run of plain bytes is copied at once, once its UTF-8 is known sound.
      const std::size_t run = at;
      while (!eof() && peek() != '"' && peek() != '\\' &&
             static_cast<unsigned char>(peek()) >= 0x20)
        ++at;
      const std::string_view bytes = text.substr(run, at - run);
      if (const std::size_t valid = valid_utf8_prefix(bytes); valid != bytes.size())
        return fail_at(run + valid, "invalid unicode code point");
      out.append(bytes);
      if (eof()) return fail_here("EOF while parsing a string");
      if (peek() == '"') return ++at, true;
      if (peek() == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
  }

  bool digits() {
    if (eof()) return fail_here("EOF while parsing a value");
    if (peek() < '0' || peek() > '9') return fail_here("invalid number");
    while (!eof() && peek() >= '0' && peek() <= '9') ++at;
    return true;
  }

  bool number(Node& out) {
    const std::size_t begin = at;
    const bool negative = peek() == '-';
    if (negative) ++at;
    if (eof()) return fail_here("EOF while parsing a value");
    if (peek() == '0') {
      ++at;
      if (!eof() && peek() >= '0' && peek() <= '9') return fail_here("invalid number");
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (!eof() && peek() == '.') {
      ++at;
      integral = false;
      if (!digits()) return false;
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      ++at;
      integral = false;
      if (!eof() && (peek() == '+' || peek() == '-')) ++at;
      if (!digits()) return false;
    }
    const std::string_view token = text.substr(begin, at - begin);
    if (integral && integer(token, negative, out)) return true;
    return floating(token, begin, out);
  }

  // An integer that fits 64 bits keeps its exact value; a larger one is read
  // as a floating-point number, as the readers expect.
  static bool integer(std::string_view token, bool negative, Node& out) {
    std::uint64_t magnitude = 0;
    for (const char c : token.substr(negative ? 1 : 0)) {
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (UINT64_MAX - d) / 10) return false;
      magnitude = magnitude * 10 + d;
    }
    if (!negative || magnitude == 0) {
      out.kind = Node::Unsigned;
      out.unsigned_value = magnitude;
      return true;
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    out.kind = Node::Negative;
    out.negative_value = magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1
                             ? INT64_MIN
                             : -static_cast<std::int64_t>(magnitude);
    return true;
  }

  // strtod reads the decimal point of the C locale in force; the token gets
  // that point so the value never depends on the process's locale.
  bool floating(std::string_view token, std::size_t begin, Node& out) {
    std::string buffer(token);
    const char point = *std::localeconv()->decimal_point;
    for (char& c : buffer)
      if (c == '.') c = point;
    errno = 0;
    const double v = std::strtod(buffer.c_str(), nullptr);
    out.kind = Node::Float;
    out.float_value = v;
    // Beyond the double range: kept, so that a reader skipping this key never
    // looks at it; a reader that takes its value reports it.
    if (std::isinf(v)) {
      const auto [line, column] = line_column(begin + token.size() - 1);
      out.beyond_range_line = static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX));
      out.beyond_range_column =
          static_cast<std::uint32_t>(std::min<std::size_t>(column, UINT32_MAX));
    }
    return true;
  }

  bool document(Node& root) {
    // A byte-order mark is not white space here.
    if (!value(root)) return false;
    skip_space();
    if (!eof()) return fail_here("trailing characters");
    return true;
  }
};

}  // namespace

const Node* Node::find(std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

Result<Node> parse(std::string_view text) {
  Reader reader{text};
  Node root;
  if (!reader.document(root)) return fail(std::move(reader.error));
  return root;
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

std::string invalid_type(const Node& n, std::string_view expected) {
  if (n.beyond_range_line) return number_error(n);
  return format("invalid type: {}, expected {}", describe(n), expected);
}

std::string number_error(const Node& n) {
  if (!n.beyond_range_line) return "";
  return format("number out of range at line {} column {}", n.beyond_range_line,
                n.beyond_range_column);
}

std::string describe(const Node& n) {
  switch (n.kind) {
    case Node::Null:
      return "null";
    case Node::Bool:
      return format("boolean `{}`", n.boolean);
    case Node::Unsigned:
      return format("integer `{}`", n.unsigned_value);
    case Node::Negative:
      return format("integer `{}`", n.negative_value);
    case Node::Float: {
      // serde prints floats in their shortest form, always with a fraction.
      std::string t = detail::to_text(n.float_value);
      if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
      return format("floating point `{}`", t);
    }
    case Node::String:
      return format("string \"{}\"", n.text);
    case Node::Array:
      return "sequence";
    case Node::Object:
      return "map";
  }
  return "value";
}

}  // namespace corvind::json
