/*
 * Works out where the folder picker opens from the text it was given. An empty text, or one
 * holding a surrogate with no partner, gives none. Any other text comes back with one leading
 * long-path prefix removed.
 */
#include "platform/side.h"

namespace corvind::platform::side {

namespace {

bool is_high_surrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool is_unicode(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A high surrogate followed by a low one is one character, so the pair is skipped as a whole.
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::wstring> picker_start(std::wstring_view initial) {
  if (initial.empty() || !is_unicode(initial)) return std::nullopt;
  constexpr std::wstring_view kVerbatim = L"\\\\?\\";
  // Only one prefix at the front is removed: "\\?\\\?\C:\x" gives "\\?\C:\x".
  if (initial.starts_with(kVerbatim)) initial.remove_prefix(kVerbatim.size());
  return std::wstring(initial);
}

}  // namespace corvind::platform::side
