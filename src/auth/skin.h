// Finds the signed-in player's skin and publishes it as the `skin` slot of
// SharedState for the account card's figure.
//
// Runs on a thread of its own, one per start; several may run at once, and the
// last to publish decides what the slot holds (the card shows it only for its
// owner). Holds the SharedState lock only to publish; never touches `busy`,
// `error` or the status line.
#pragma once

#include <functional>
#include <string>

#include "core/gui_context.h"
#include "core/records.h"
#include "core/result.h"
#include "core/shared_state.h"

namespace corvind::auth {

struct SkinJob {
  Account account;
  GuiHandle gui;
  SharedHandle shared;
};

// The picture download; unset means net::get_bytes with the picture limit. Tests
// point it at the local world, which speaks plain HTTP while skin addresses are
// always upgraded to HTTPS.
using FetchBytes = std::function<Result<std::string>(const std::string& url)>;

// Where the picture comes from and whether the arms are slim.
struct SkinSource {
  std::string url;
  bool slim = false;
  bool operator==(const SkinSource&) const = default;
};

// Steps up to the address: the profile lookups, with the default skin (classic
// arms) whenever they yield none, and "http://" upgraded to "https://".
SkinSource find_skin(const Account& account);

// Thread body. A failed download or an undecodable picture leaves the slot as
// it was.
void skin_worker(SkinJob job, FetchBytes fetch = {});

}  // namespace corvind::auth
