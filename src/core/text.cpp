#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace corvind {
namespace detail {

std::string to_text(std::string_view s) {
  return std::string(s);
}
std::string to_text(const std::filesystem::path& p) {
  return path_text(p);
}
std::string to_text(bool b) {
  return b ? "true" : "false";
}
std::string to_text(char c) {
  return std::string(1, c);
}
std::string to_text(long long v) {
  return std::to_string(v);
}
std::string to_text(unsigned long long v) {
  return std::to_string(v);
}
std::string to_text(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string format_list(std::string_view pattern, const std::string* args, std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16 * count);
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next < count) {
      out += args[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace detail

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 with `bad` set to the length
// of the maximal invalid subpart to replace.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    need = 1;
  else if (b0 == 0xE0)
    need = 2, lo = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC)
    need = 2;
  else if (b0 == 0xED)
    need = 2, hi = 0x9F;
  else if (b0 >= 0xEE && b0 <= 0xEF)
    need = 2;
  else if (b0 == 0xF0)
    need = 3, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3)
    need = 3;
  else if (b0 == 0xF4)
    need = 3, hi = 0x8F;
  else
    return 0;
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(s, i, bad);
    if (n) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

std::size_t valid_utf8_prefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(s, i, bad);
    if (!n) return i;
    i += n;
  }
  return i;
}

bool is_valid_utf8(std::string_view s) {
  return valid_utf8_prefix(s) == s.size();
}

namespace {

// C0 and C1 controls, DEL, and the Unicode line and paragraph separators: all
// would break or hide the line they are drawn on.
bool folds_to_space(std::string_view character) {
  const auto b0 = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return b0 < 0x20 || b0 == 0x7F || b0 == ' ';
  const auto b1 = static_cast<unsigned char>(character[1]);
  if (character.size() == 2) return b0 == 0xC2 && b1 < 0xA0;
  return character.size() == 3 && b0 == 0xE2 && b1 == 0x80 &&
         (character[2] == '\xA8' || character[2] == '\xA9');
}

}  // namespace

std::string one_line(std::string_view text, std::size_t max_chars) {
  max_chars = std::max<std::size_t>(max_chars, 3);
  const std::size_t room = max_chars - 3;  // characters kept in front of "..."
  std::string out;
  std::size_t chars = 0;
  std::size_t keep = 0;  // bytes of `out` holding its first `room` characters
  const auto push = [&](std::string_view character) {
    if (chars == max_chars) return false;
    out.append(character);
    if (++chars == room) keep = out.size();
    return true;
  };
  bool space = false;  // a folded space waits for the next character
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(text, i, bad);
    const std::string_view character = n ? text.substr(i, n) : std::string_view("\xEF\xBF\xBD");
    i += n ? n : bad;
    if (folds_to_space(character)) {
      space = !out.empty();
      continue;
    }
    if ((space && !push(" ")) || !push(character)) {
      out.resize(keep);
      while (!out.empty() && out.back() == ' ') out.pop_back();
      return out + "...";
    }
    space = false;
  }
  return out;
}

std::string path_text(const std::filesystem::path& p) {
  // On POSIX a path is bytes; on Windows u8string() converts from UTF-16 and
  // unpaired surrogates are the only failure.
  try {
    const auto u8 = p.u8string();
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
  } catch (...) {
    return "\xEF\xBF\xBD";
  }
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace corvind
