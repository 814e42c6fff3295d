// Small text helpers. GCC 12 has no <format>, so texts are built with `format`,
// which replaces each "{}" in turn by the next argument (strings as they are,
// numbers in decimal, bools as true/false). A "{}" without an argument stays.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace corvind {

namespace detail {
std::string to_text(std::string_view s);
std::string to_text(const std::filesystem::path& p);  // UTF-8, invalid parts as U+FFFD
std::string to_text(bool b);
std::string to_text(char c);
std::string to_text(long long v);
std::string to_text(unsigned long long v);
std::string to_text(double v);
template <class T>
std::string to_text_any(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return to_text(v);
  else if constexpr (std::is_same_v<T, char>)
    return to_text(v);
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    return to_text(static_cast<long long>(v));
  else if constexpr (std::is_integral_v<T>)
    return to_text(static_cast<unsigned long long>(v));
  else if constexpr (std::is_floating_point_v<T>)
    return to_text(static_cast<double>(v));
  else if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return to_text(std::string_view(v));
  else
    return to_text(v);
}
std::string format_list(std::string_view pattern, const std::string* args, std::size_t count);
}  // namespace detail

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
  const std::string texts[] = {std::string(), detail::to_text_any(args)...};
  return detail::format_list(pattern, texts + 1, sizeof...(Args));
}

// Lossy UTF-8: every invalid sequence becomes U+FFFD (as WHATWG decoders do:
// one replacement per maximal invalid subpart).
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// How many leading bytes form valid UTF-8 (the offset of the first invalid sequence).
std::size_t valid_utf8_prefix(std::string_view bytes);

// Text from outside (a version, an answer body, a library's message, a name)
// made fit to be shown: one line of at most `max_chars` characters. Invalid
// UTF-8 becomes U+FFFD; control characters and line breaks become spaces; every
// run of spaces is folded into one and none is kept at either end; a longer
// text is cut on a character boundary and ended with "..." (which counts
// towards `max_chars`; at least 3). It reads no further than the cut, so an
// answer of megabytes costs no more than a short one.
inline constexpr std::size_t kUserTextChars = 160;
std::string one_line(std::string_view text, std::size_t max_chars = kUserTextChars);

// A path as UTF-8 text, with any part that is not valid Unicode replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);
// A path from UTF-8 text. A plain std::string would be read in the system's
// code page on Windows, which garbles every letter beyond ASCII.
std::filesystem::path path_from_utf8(std::string_view utf8);

}  // namespace corvind
