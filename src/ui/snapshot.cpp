#include "ui/snapshot.h"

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
    snap.event_name = event.name;
    if (picture) snap.event_ad = Ad{picture, event.name, event.url.value_or("")};
  }
  return snap;
}

}  // namespace corvind::ui
