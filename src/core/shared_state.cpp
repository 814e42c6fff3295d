#include "core/shared_state.h"

namespace corvind {

SharedHandle make_shared_state() { return std::make_shared<SharedBox>(); }

Locked lock_state(const SharedHandle& shared) {
  return Locked{std::unique_lock<std::mutex>(shared->lock), shared->state};
}

std::optional<std::string> take_redeemed_code(SharedState& s) {
  return std::exchange(s.redeemed_code, std::nullopt);
}

std::optional<Account> take_signed_in(SharedState& s) {
  return std::exchange(s.signed_in, std::nullopt);
}

bool take_launched(SharedState& s) { return std::exchange(s.launched, false); }

void set_status(const StatusSink& sink, const std::string& text, float fraction) {
  auto locked = lock_state(sink.shared);
  locked->status = text;
  locked->progress = fraction;
  // A repaint request only marks the window dirty; it never waits for the GUI
  // thread, so asking while locked cannot deadlock with a frame update.
  if (sink.gui) request_repaint(*sink.gui);
}

void StatusSink::operator()(const std::string& text, float fraction) const {
  set_status(*this, text, fraction);
}

}  // namespace corvind
