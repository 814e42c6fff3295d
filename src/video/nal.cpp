#include "video/nal.h"

#include <cstring>

namespace corvind::video {

// The same as counting zeros byte by byte from `from`: the first 1 at or after
// from + 2 whose two bytes before are zeros. Each 1 is a candidate, and memchr
// passes over the bytes between them many at a time.
std::optional<std::size_t> find_start_code(Bytes bytes, std::size_t from) {
  for (std::size_t i = from + 2; i < bytes.size(); ++i) {
    const void* one = std::memchr(bytes.data() + i, 1, bytes.size() - i);
    if (!one) return std::nullopt;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - bytes.data());
    if (bytes[i - 1] == 0 && bytes[i - 2] == 0) return i - 2;
  }
  return std::nullopt;
}

std::optional<Bytes> next_nal_unit(Bytes stream, std::size_t* cursor) {
  const Bytes rest = stream.subspan(*cursor);
  const auto first = find_start_code(rest);
  if (!first) return std::nullopt;
  const auto second = find_start_code(rest, *first + 3);
  const std::size_t end = second ? *second : rest.size();
  *cursor += *first + 2;
  return rest.subspan(*first, end - *first);
}

}  // namespace corvind::video
