#include "net/texture.h"

#include <cstdint>
#include <cstring>
#include <utility>

// The one place of the program that compiles the decoder; other files include
// <stb/stb_image.h> for its declarations only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace corvind::net {

namespace {

bool starts_with(std::string_view bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// The decoder guesses formats loosely; an error page or any other document
// must never reach it as a picture.
bool is_known_picture(std::string_view bytes) {
  return starts_with(bytes, "\x89PNG\r\n\x1a\n") || starts_with(bytes, "\xFF\xD8\xFF") ||
         starts_with(bytes, "BM");
}

}  // namespace

std::optional<TextureHandle> texture_from_bytes(const GuiContext& gui, const std::string& name,
                                                std::string_view bytes, TextureFilter filter) {
  if (!is_known_picture(bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return std::nullopt;
  }
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels of stbi_uc converts every colour type to RGBA and
  // 16-bit samples to 8 bits.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &width, &height,
                                          &channels, 4);
  if (!pixels) return std::nullopt;
  Texture texture;
  texture.name = name;
  texture.width = width;
  texture.height = height;
  texture.filter = filter;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  texture.rgba.assign(pixels, pixels + size);
  stbi_image_free(pixels);
  TextureHandle handle = create_texture(gui, std::move(texture));
  if (!handle) return std::nullopt;
  return handle;
}

}  // namespace corvind::net
