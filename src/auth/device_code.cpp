/*
 * Runs the device-code sign-in on a worker. It asks the identity platform for a user code and
 * copies it to the clipboard when there is a GUI. It then opens the verification page, puts both
 * texts on the card, and polls the token endpoint at the granted interval until the chain gives an
 * account or an error. Opening the browser and sleeping go through hooks, so either can be
 * replaced. The worker ends, under one lock, by clearing busy and the shown code and storing
 * either the account or a one-line error.
 */
#include "auth/device_code.h"

#include <limits>
#include <thread>

#include "auth/answer.h"
#include "auth/chain.h"
#include "core/endpoints.h"
#include "core/text.h"
#include "net/http.h"
#include "platform/platform.h"

namespace corvind::auth {

namespace {

struct Grant {
  std::string user_code;
  std::string verification_uri;
  std::string device_code;
  std::uint64_t interval = kDefaultInterval;
};

Result<Grant> request_device_code() {
  const Endpoints& e = endpoints();
  auto answer = net::post_form(e.identity_platform + std::string(kDeviceCodePath),
                               {{"client_id", e.application_id}, {"scope", std::string(kScope)}});
  if (!answer) return fail(answer.error());
  const std::string* user_code = string_member(*answer, "user_code");
  // Each field is looked up only if the one before was found, so a non-null device_code means all
  // three exist. Otherwise the whole answer is shown compactly.
  const std::string* uri = user_code ? string_member(*answer, "verification_uri") : nullptr;
  const std::string* device_code = uri ? string_member(*answer, "device_code") : nullptr;
  if (!device_code) return fail(format("Microsoft: {}", net::compact_json(*answer)));
  return Grant{*user_code, *uri, *device_code,
               non_negative_integer(member(*answer, "interval")).value_or(kDefaultInterval)};
}

// Clamps to the largest count seconds can hold, so a huge interval grown by slow_down does not
// turn negative on conversion.
std::chrono::seconds as_seconds(std::uint64_t s) {
  using Rep = std::chrono::seconds::rep;
  return std::chrono::seconds(
      static_cast<Rep>(std::min<std::uint64_t>(s, std::numeric_limits<Rep>::max())));
}

// Polls until the user has signed in, refused, or let the code expire; there is
// no limit of its own on the number of polls.
Result<Account> poll_for_token(const Grant& grant, const SignInHooks& hooks) {
  const Endpoints& e = endpoints();
  std::uint64_t interval = grant.interval;
  for (;;) {
    // The sleep comes before each poll, the first included, so the granted interval is waited out
    // before asking.
    hooks.sleep(as_seconds(interval));
    auto answer = net::post_form(e.identity_platform + std::string(kTokenPath),
                                 {{"grant_type", std::string(kDeviceCodeGrant)},
                                  {"client_id", e.application_id},
                                  {"device_code", grant.device_code}});
    if (!answer) return fail(answer.error());
    const std::string* error = string_member(*answer, "error");
    // An answer with no string error is taken as the token answer and sent down the chain.
    if (!error) return microsoft_to_minecraft_login(*answer);
    if (*error == "authorization_pending") continue;
    if (*error == "slow_down") {
      // A hostile or broken answer must not wrap the wait round to zero.
      interval = interval > std::numeric_limits<std::uint64_t>::max() - kSlowDownStep
                     ? std::numeric_limits<std::uint64_t>::max()
                     : interval + kSlowDownStep;
      continue;
    }
    if (*error == "expired_token") return fail("El código expiró, inténtalo de nuevo.");
    if (*error == "authorization_declined") return fail("Inicio de sesión cancelado.");
    // Any other error ends polling, with the error passed on.
    return fail(format("Microsoft: {}", *error));
  }
}

Result<Account> sign_in(const GuiHandle& gui, const SharedHandle& shared,
                        const SignInHooks& hooks) {
  auto grant = request_device_code();
  if (!grant) return fail(grant.error());
  if (gui) copy_to_clipboard(*gui, grant->user_code);
  hooks.open_browser(grant->verification_uri);
  {
    auto locked = lock_state(shared);
    // Shown on the card; the clipboard and the browser have the texts whole.
    locked->device_code = DeviceCode{one_line(grant->user_code), one_line(grant->verification_uri)};
  }
  if (gui) request_repaint(*gui);
  return poll_for_token(*grant, hooks);
}

}  // namespace

SignInHooks default_sign_in_hooks() {
  SignInHooks hooks;
  hooks.open_browser = [](const std::string& url) { return platform::open_url(url); };
  hooks.sleep = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
  return hooks;
}

void device_code_login_worker(GuiHandle gui, SharedHandle shared, SignInHooks hooks) {
  const SignInHooks defaults = default_sign_in_hooks();
  // Each unset hook is filled from the defaults on its own, so a caller may replace just one.
  if (!hooks.open_browser) hooks.open_browser = defaults.open_browser;
  if (!hooks.sleep) hooks.sleep = defaults.sleep;

  auto outcome = sign_in(gui, shared, hooks);

  auto locked = lock_state(shared);
  locked->busy = false;
  locked->device_code.reset();
  if (outcome)
    locked->signed_in = std::move(*outcome);
  else
    locked->error = one_line(outcome.error());
  // While still locked, so the frame that this wakes sees the whole report.
  if (gui) request_repaint(*gui);
}

}  // namespace corvind::auth
