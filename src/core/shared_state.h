// The one record shared by the window and every job thread (not the video
// thread), behind a single lock. The lock guards every slot and is held only for
// copies and replacements: never across a transfer, file work, a sleep or a wait.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/gui_context.h"
#include "core/records.h"

namespace corvind {

struct SharedState {
  std::optional<Skin> skin;
  std::optional<Ad> ads[2];  // 0: "left", 1: "right"
  std::optional<std::pair<Event, std::optional<TextureHandle>>> event;
  std::string status;
  std::optional<std::string> error;
  std::optional<DeviceCode> device_code;
  std::optional<std::string> redeemed_code;  // one-shot
  std::optional<Account> signed_in;          // one-shot
  std::map<std::string, Optional> optional_mods;  // byte order of the entry path
  float progress = 0.0f;
  bool busy = false;
  bool launched = false;  // one-shot
};

// The lock and the record it guards. A std::mutex has no poisoned state: a
// thread that fails while holding it releases it through its scoped guard.
struct SharedBox {
  std::mutex lock;  // guards state
  SharedState state;
};

// Reference-counted handle: one per job, one for the window.
using SharedHandle = std::shared_ptr<SharedBox>;

SharedHandle make_shared_state();

// Scoped access: holds the lock for its lifetime.
struct Locked {
  std::unique_lock<std::mutex> guard;
  SharedState& state;
  SharedState* operator->() { return &state; }
  SharedState& operator*() { return state; }
};
Locked lock_state(const SharedHandle& shared);

// One-shot takes for the frame update: read and reset in one locked step.
std::optional<std::string> take_redeemed_code(SharedState& locked);
std::optional<Account> take_signed_in(SharedState& locked);
bool take_launched(SharedState& locked);

// The status callable of a play run. Both handles are owned by the run.
struct StatusSink {
  SharedHandle shared;
  GuiHandle gui;
  // Replaces status and progress (unclamped), requesting a repaint while locked.
  void operator()(const std::string& text, float fraction) const;
};

void set_status(const StatusSink& sink, const std::string& text, float fraction);

// The form in which the installation and the mod synchronisation receive it.
using StatusFn = std::function<void(const std::string&, float)>;

}  // namespace corvind
