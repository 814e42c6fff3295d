/*
 * Gives access to the pictures and font linked into the executable and decodes them into named
 * RGBA textures. The macro turns each asset's start and end symbols into a byte span.
 * decode_picture passes those spans to the decoder also used for downloaded pictures.
 * still_background and window_pictures decode afresh on every call, with no cache.
 */
#include "ui/assets.h"

#include <array>

#include "net/picture.h"
#include "video/blur.h"

// Declares the two extern "C" symbols that bound one asset, which another linked object must
// define, and a static helper returning the span between them.
#define CORVIND_ASSET(symbol)                       \
  extern "C" const unsigned char symbol[];          \
  extern "C" const unsigned char symbol##_end[];    \
  static corvind::ui::AssetBytes symbol##_bytes() { \
    return {symbol, symbol##_end};                  \
  }

CORVIND_ASSET(corvind_asset_icon)
CORVIND_ASSET(corvind_asset_background)
CORVIND_ASSET(corvind_asset_logo)
CORVIND_ASSET(corvind_asset_social_x)
CORVIND_ASSET(corvind_asset_social_github)
CORVIND_ASSET(corvind_asset_social_discord)
CORVIND_ASSET(corvind_asset_font)

namespace corvind::ui {

AssetBytes window_icon_png() {
  return corvind_asset_icon_bytes();
}
AssetBytes still_background_jpeg() {
  return corvind_asset_background_bytes();
}
AssetBytes logo_png() {
  return corvind_asset_logo_bytes();
}
AssetBytes mono_font_ttf() {
  return corvind_asset_font_bytes();
}

const std::array<SocialIcon, 3>& social_icons() {
  // A function-local static, built once on the first call. Its order is the order that
  // App::social_icons and social_links rely on.
  static const std::array<SocialIcon, 3> icons = {{
      {"X", corvind_asset_social_x_bytes()},
      {"GitHub", corvind_asset_social_github_bytes()},
      {"Discord", corvind_asset_social_discord_bytes()},
  }};
  return icons;
}

std::string_view as_text(AssetBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<video::RgbaImage> decode_picture(AssetBytes bytes) {
  // The same decoder as pictures from outside, so the program carries one.
  auto picture = net::decode_picture(as_text(bytes));
  if (!picture) return std::nullopt;
  return video::RgbaImage{picture->width, picture->height, std::move(picture->rgba)};
}

Texture texture_of(std::string name, video::RgbaImage image, TextureFilter filter) {
  Texture t;
  t.name = std::move(name);
  t.width = image.width;
  t.height = image.height;
  t.filter = filter;
  t.rgba = std::move(image.rgba);
  return t;
}

StillBackground still_background() {
  // Built into the program: it always decodes.
  video::RgbaImage picture = *decode_picture(still_background_jpeg());
  StillBackground still;
  // For the built-in 1672 x 941 picture this gives about 1.777.
  still.aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
  // The blur reads picture before picture is moved into the sharp texture on the next line, so the
  // two lines must stay in this order.
  still.blurred = texture_of("bg-blur", video::blur_background(picture));
  still.sharp = texture_of("bg", std::move(picture));
  return still;
}

WindowPictures window_pictures() {
  // Built into the program: they always decode.
  WindowPictures pictures;
  pictures.logo = texture_of("logo", *decode_picture(logo_png()));
  for (std::size_t i = 0; i < pictures.icons.size(); ++i) {
    const SocialIcon& icon = social_icons()[i];
    pictures.icons[i] = texture_of(icon.name, *decode_picture(icon.png));
  }
  return pictures;
}

}  // namespace corvind::ui
