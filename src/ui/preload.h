// What the window needs from the built-in assets before its first frame, made
// on a thread of its own while the window and its OpenGL context are being
// created (the slowest part of the start): the window icon, the font atlas
// baked for the window's opening size with the pixels the renderer uploads
// (Latin-1 only: every glyph of the font follows a frame later, from
// start_full_fonts),
// the still background with its blurred copy, the logo and the social icons.
//
// Pure computation over the executable's own bytes: it touches no OpenGL, no
// Dear ImGui context, no file, no setting and no shared record, so making it
// early changes nothing the launcher shows, writes or starts, nor the order in
// which the application object loads what it is given.
//
// Started and taken on the GUI thread, before any Dear ImGui context exists:
// Dear ImGui counts allocations in the current context, which the baking
// thread would otherwise reach.
#pragma once

#include <imgui.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "ui/assets.h"
#include "ui/fonts.h"
#include "video/image.h"

namespace corvind::ui {

struct Preload {
  std::optional<video::RgbaImage> icon;  // none: it did not decode
  // Baked by bake_fonts for `scale`, Latin-1 only; whoever creates the Dear ImGui context on
  // it owns it and must keep it until that context is destroyed.
  std::unique_ptr<ImFontAtlas> fonts;
  StillBackground still;
  WindowPictures pictures;  // the logo and the social icons
};

// Everything of Preload for UI scale `scale`, on the calling thread.
Preload make_preload(float scale);

// make_preload on a new thread; when none can be started, the same work done
// by the first get() of the future.
std::future<Preload> start_preload(float scale);

// Every glyph of the font baked for a scale on a thread of its own, which
// calls `done` once the bake can be taken. Pure computation, like the preload.
struct FontJob {
  std::mutex lock;  // guards `bake`
  std::optional<FontBake> bake;
};
std::shared_ptr<FontJob> start_full_fonts(float scale, std::function<void()> done);
// The finished bake, once; none while it is being made.
std::optional<FontBake> take_fonts(FontJob& job);

}  // namespace corvind::ui
