// The pictures and the font built into the executable (read from memory, never
// from disk), and their decoding. GUI thread for the texture loaders; the byte
// accessors are read-only data for any thread.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/gui_context.h"
#include "video/image.h"

namespace corvind::ui {

using AssetBytes = std::span<const unsigned char>;

struct SocialIcon {
  const char* name;  // texture name: "X", "GitHub", "Discord"
  AssetBytes png;    // 96 x 96
};

AssetBytes window_icon_png();        // 256 x 256 RGBA
AssetBytes still_background_jpeg();  // baseline, 1672 x 941
AssetBytes logo_png();               // 900 x 319 RGBA
const std::array<SocialIcon, 3>& social_icons();
AssetBytes mono_font_ttf();  // Monocraft 4.2, SIL Open Font License

std::string_view as_text(AssetBytes bytes);

// PNG or JPEG bytes to 8-bit RGBA; none when they do not decode. The one place
// that decodes the built-in pictures.
std::optional<video::RgbaImage> decode_picture(AssetBytes bytes);

// A decoded picture as a named texture record.
Texture texture_of(std::string name, video::RgbaImage image,
                   TextureFilter filter = TextureFilter::Linear);

// The built-in still background as textures "bg" and "bg-blur" (its blurred
// copy), decoded anew at each call. Pure computation: any thread may make it.
struct StillBackground {
  Texture sharp;
  Texture blurred;
  float aspect = 1.0f;
};
StillBackground still_background();

// The logo ("logo") and the social icons (named as in social_icons(), in its
// order) as texture records, decoded anew at each call. Pure computation: any
// thread may make them.
struct WindowPictures {
  Texture logo;
  std::array<Texture, 3> icons;
};
WindowPictures window_pictures();

}  // namespace corvind::ui
