// Library and argument rules of Mojang's version documents and Fabric's
// profiles, evaluated for the one system the launcher serves: 64-bit Windows.
// Pure: no state, no file system, callable from any thread.
#pragma once

#include "net/http.h"

namespace corvind::game {

// `rules` is the value of an entry's "rules" key, JSON null when the key is
// missing. True when the entry applies to 64-bit Windows.
bool rules_allow(const net::Json& rules);

}  // namespace corvind::game
