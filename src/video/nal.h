// Splitting an H.264 Annex B stream into the units handed to the decoder.
// Pure, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvind::video {

using Bytes = std::span<const std::uint8_t>;

// Where a start code begins: two bytes before a 1 that follows at least two
// zeros, so a four-byte 00 00 00 01 leaves its first zero with the unit before.
std::optional<std::size_t> find_start_code(Bytes bytes, std::size_t from = 0);

// The next unit of `stream` at or after `*cursor`, start code included, up to the
// following start code or the end of the stream; none at the end. The cursor
// moves just past the unit's "00 00", so that its own "01" is not read as part
// of the next start code.
std::optional<Bytes> next_nal_unit(Bytes stream, std::size_t* cursor);

}  // namespace corvind::video
