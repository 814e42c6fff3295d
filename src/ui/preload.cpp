#include "ui/preload.h"

#include <system_error>
#include <thread>
#include <utility>

#include "ui/fonts.h"

namespace corvind::ui {

Preload make_preload(float scale) {
  Preload p;
  p.icon = decode_picture(window_icon_png());
  p.fonts = std::make_unique<ImFontAtlas>();
  bake_fonts(*p.fonts, scale, Glyphs::Latin1);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The renderer's font texture is made from these; kept in the atlas.
  p.fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  p.still = still_background();
  p.pictures = window_pictures();
  return p;
}

std::future<Preload> start_preload(float scale) {
  try {
    return std::async(std::launch::async, make_preload, scale);
  } catch (const std::system_error&) {
    // Only an earlier start is lost: the window takes the same work later.
    return std::async(std::launch::deferred, make_preload, scale);
  }
}

std::shared_ptr<FontJob> start_full_fonts(float scale, std::function<void()> done) {
  auto job = std::make_shared<FontJob>();
  const auto bake = [job, scale, done = std::move(done)] {
    FontBake made = prepare_fonts(scale, Glyphs::All);
    {
      std::lock_guard hold(job->lock);
      job->bake = std::move(made);
    }
    if (done) done();
  };
  try {
    std::thread(bake).detach();
  } catch (const std::system_error&) {
    bake();  // no thread to be had: the window waits this once
  }
  return job;
}

std::optional<FontBake> take_fonts(FontJob& job) {
  std::lock_guard hold(job.lock);
  return std::exchange(job.bake, std::nullopt);
}

}  // namespace corvind::ui
