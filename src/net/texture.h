// Picture bytes (PNG, JPEG or BMP, recognised from the content) to a named texture of
// the window. Decoding is picture.h's; this adds only the texture. Called from
// worker threads; the texture can be drawn from the window's next frame on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/gui_context.h"

namespace corvind::net {

// 8-bit RGBA whatever the source depth; linear filtering unless asked. None when
// the bytes are not a picture that decodes (see decode_picture); no texture is
// made then. Every call makes a new texture, for a name used before too.
std::optional<TextureHandle> texture_from_bytes(const GuiContext& gui, const std::string& name,
                                                std::string_view bytes,
                                                TextureFilter filter = TextureFilter::Linear);

}  // namespace corvind::net
