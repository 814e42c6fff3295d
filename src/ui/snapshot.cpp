#include "ui/snapshot.h"

#include "core/text.h"

namespace corvind::ui {

UiSnapshot snapshot_of(const SharedState& s) {
  UiSnapshot snap;
  snap.busy = s.busy;
  snap.status = s.status;
  snap.progress = s.progress;
  snap.error = s.error;
  snap.device_code = s.device_code;
  snap.ads = {s.ads[0], s.ads[1]};
  if (s.event) {
    const auto& [event, picture] = *s.event;
    // The event keeps its name whole; what is shown is one bounded line.
    snap.event_name = one_line(event.name);
    if (picture) snap.event_ad = Ad{picture, *snap.event_name, event.url.value_or("")};
  }
  return snap;
}

}  // namespace corvind::ui
