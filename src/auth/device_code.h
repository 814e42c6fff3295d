// The job behind "Cuenta Microsoft": the OAuth device authorization grant of the
// Microsoft identity platform, then the chain of chain.h.
//
// Runs on a detached thread of its own. It owns its handles, takes the
// SharedState lock twice (to show the code, and for the final report) and never
// holds it across a request or a sleep. Nothing cancels it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/gui_context.h"
#include "core/shared_state.h"

namespace corvind::auth {

inline constexpr std::string_view kDeviceCodePath = "/consumers/oauth2/v2.0/devicecode";
inline constexpr std::string_view kDeviceCodeGrant = "urn:ietf:params:oauth:grant-type:device_code";
inline constexpr std::uint64_t kDefaultInterval = 5;  // seconds
inline constexpr std::uint64_t kSlowDownStep = 5;     // seconds

// What the job asks of the world outside the network; tests replace both so
// that no browser starts and no poll waits for real.
struct SignInHooks {
  // Opens the verification page; the outcome is not looked at.
  std::function<bool(const std::string& url)> open_browser;
  std::function<void(std::chrono::seconds)> sleep;
};

// platform::open_url and a real sleep.
SignInHooks default_sign_in_hooks();

// Thread body: its outcome is the final report in SharedState (`busy` and
// `device_code` cleared, then `signed_in` or `error`). Unset hooks take the
// defaults.
void device_code_login_worker(GuiHandle gui, SharedHandle shared, SignInHooks hooks = {});

}  // namespace corvind::auth
