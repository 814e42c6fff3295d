// The frame: `update` runs once for every frame the window draws. It takes the
// jobs' one-shots into the settings (saving launcher.json), copies the rest of
// the shared record into the frame's snapshot, minimises or closes the window
// after a game start, starts the skin fetch for a new name, paces the
// background video, serves the screenshot mode of CORVIND_SHOT, sets the theme
// and the widget style, and draws the whole window through `draw_frame`.
//
// GUI thread only, between the toolkit's NewFrame and Render. The shared lock
// is held only for the copy at the start of the frame (and the short reads of
// the skin and the optional mods while drawing); nothing here waits for a job.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "ui/app.h"
#include "ui/host.h"
#include "ui/palette.h"
#include "ui/snapshot.h"

namespace corvind::ui {

inline constexpr double kPicturePeriod = 1.0 / 24.0;
inline constexpr double kShortestRepaint = 0.005;
inline constexpr double kScreenshotDelay = 3.0;

void update(App& app, Host& host);

// Lays out the whole window inside the frameless panel over it.
void draw_frame(App& app, const UiSnapshot& snapshot, const Palette& palette, Host& host,
                double now);

// The options overlay, drawn into the card area instead of the card, at most
// `room` high: its optional-mod rows scroll when there are more than fit.
void draw_options(App& app, const UiSnapshot& snapshot, const Palette& palette, Host& host, float s,
                  float room);

// Video pacing: the time the following picture is due after one was taken at
// `now`, and the delay of the next repaint.
double next_picture_at(double next_frame_at, double now);
double repaint_delay(double next_frame_at, double now);

enum class ImageFormat { None, Png, Jpeg, Bmp };
// By extension, letter case ignored: png/apng, jpg/jpeg/jfif, bmp.
ImageFormat screenshot_format(const std::filesystem::path& path);
// Encodes an RGBA picture and writes it; false when nothing was written.
bool write_screenshot(const std::filesystem::path& path, const Texture& picture);

// The toolkit's dark look with the launcher's changes: black sunken areas,
// square corners, 2-wide grey outlines, a blue text selection.
void apply_widget_style(ImGuiStyle& style);

}  // namespace corvind::ui
