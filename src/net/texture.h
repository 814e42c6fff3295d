// Picture bytes (PNG, JPEG or BMP, recognised from the content) to a named texture.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/gui_context.h"

namespace corvind::net {

// 8-bit RGBA whatever the source depth; linear filtering. None when the bytes
// are not a picture that decodes.
std::optional<TextureHandle> texture_from_bytes(const GuiContext& gui, const std::string& name,
                                                std::string_view bytes,
                                                TextureFilter filter = TextureFilter::Linear);

}  // namespace corvind::net
