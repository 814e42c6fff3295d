// The per-frame copy of what drawing needs from SharedState, so that drawing
// never holds the shared lock. Built on the GUI thread while the frame update
// holds that lock; a plain value dropped at the end of the frame.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/shared_state.h"

namespace corvind::ui {

struct UiSnapshot {
  bool busy = false;
  std::string status;
  float progress = 0.0f;
  std::optional<std::string> error;
  std::optional<DeviceCode> device_code;
  std::array<std::optional<Ad>, 2> ads;  // "left", then "right"
  std::optional<std::string> event_name;
  std::optional<Ad> event_ad;  // only for an active event with a picture
};

// Copies the slots from a locked record. One-shots (signed_in, redeemed_code,
// launched) are the frame update's to take; the skin and the optional mods are
// read by the drawing code under short locks of its own.
UiSnapshot snapshot_of(const SharedState& locked);

}  // namespace corvind::ui
