// A JSON reader that keeps what the strict record readers need and a dynamic
// value drops: member order, repeated keys, and whether a number was written as
// an integer. It reads the whole byte range: strings must be valid UTF-8, a
// byte-order mark is an error, and only JSON whitespace may surround the value
// (a NUL byte after it is trailing text like any other). Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvind::json {

struct Node {
  enum Kind { Null, Bool, Unsigned, Negative, Float, String, Array, Object } kind = Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // Unsigned
  std::int64_t negative_value = 0;   // Negative
  double float_value = 0;            // Float (fraction, exponent or beyond 64 bits)
  // Float beyond the double range (float_value infinite): where the number
  // ends, both from 1; 0 for every other node. A skipped key never looks at
  // it; a reader that takes the value reports `number_error`.
  std::uint32_t beyond_range_line = 0;
  std::uint32_t beyond_range_column = 0;
  std::string text;                                   // String
  std::vector<Node> items;                            // Array
  std::vector<std::pair<std::string, Node>> members;  // Object, in input order

  // First member with this key, or nullptr.
  const Node* find(std::string_view key) const;
};

// The description names what was wrong, then line and column: "{} at line {}
// column {}", in the words serde_json uses ("trailing characters", "EOF while
// parsing a string", ...). It never quotes the input.
Result<Node> parse(std::string_view text);

// Appends `text` as a JSON string with the escapes our files use: \" \\ \b \t
// \n \f \r, other control characters as \u00xx (lower-case hex), everything else
// (the solidus and non-ASCII characters included) as its UTF-8 bytes.
void append_json_string(std::string& out, std::string_view text);

// Walks an object's members for the listed keys: each is read by `read(index,
// value)` and may occur once ("duplicate field `{}`"); other keys are skipped
// whatever their value. The caller checks that `n` is an object.
template <std::size_t N, class F>
Status read_members(const Node& n, const char* const (&keys)[N], bool (&seen)[N], F&& read) {
  for (const auto& [key, value] : n.members) {
    for (std::size_t i = 0; i < N; ++i) {
      if (key != keys[i]) continue;
      if (seen[i]) return fail("duplicate field `" + key + "`");
      seen[i] = true;
      if (Status r = read(i, value); !r) return r;
    }
  }
  return {};
}

// "number out of range at line {} column {}" for a number beyond the double
// range, else "".
std::string number_error(const Node& node);

// "invalid type: {}, expected {}" with the value described as below, or the
// `number_error` of a number beyond the double range.
std::string invalid_type(const Node& node, std::string_view expected);

// How serde names a value in "invalid type: {}, expected {}" texts:
// `string "x"`, `integer `5``, `floating point `1.5``, `boolean `true``, `null`,
// `sequence`, `map`.
std::string describe(const Node& node);

}  // namespace corvind::json
