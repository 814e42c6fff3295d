// Event codes: redemption at the maker's events service and the strict reader of
// its answer. Blocking; called on job threads only; touches no shared state.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"
#include "core/result.h"
#include "net/http.h"

namespace corvind::pack {

// The answer's reader: listed keys once each, others skipped, null as absent,
// only whitespace after the value. The text is the reader's description.
Result<Event> event_from_json(std::string_view body);

// An id is also a folder name: 1 to 64 bytes of a-z, 0-9, "_" and "-".
bool valid_event_id(std::string_view id);

// Code trimmed of Unicode White_Space at both ends.
std::string trim_code(std::string_view code);

// One POST of {"code": ...} to the events service; every failure is a Spanish text.
Result<Event> redeem_event(const std::string& code);
Result<Event> redeem_event(net::Client& client, const std::string& code);

}  // namespace corvind::pack
