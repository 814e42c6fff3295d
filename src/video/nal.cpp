#include "video/nal.h"

namespace corvind::video {

std::optional<std::size_t> find_start_code(Bytes bytes, std::size_t from) {
  int zeros = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == 0) {
      ++zeros;
    } else {
      if (bytes[i] == 1 && zeros >= 2) return i - 2;
      zeros = 0;
    }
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
