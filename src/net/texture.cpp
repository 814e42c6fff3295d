/*
 * Decodes the bytes with decode_picture, moves the pixels into a Texture with the given name and
 * filter, and hands it to create_texture. The result is none when decoding fails or create_texture
 * returns an empty handle.
 */
#include "net/texture.h"

#include <utility>

#include "net/picture.h"

namespace corvind::net {

std::optional<TextureHandle> texture_from_bytes(const GuiContext& gui, const std::string& name,
                                                std::string_view bytes, TextureFilter filter) {
  auto picture = decode_picture(bytes);
  if (!picture) return std::nullopt;
  Texture texture;
  texture.name = name;
  texture.width = picture->width;
  texture.height = picture->height;
  texture.filter = filter;
  texture.rgba = std::move(picture->rgba);
  TextureHandle handle = create_texture(gui, std::move(texture));
  if (!handle) return std::nullopt;
  return handle;
}

}  // namespace corvind::net
