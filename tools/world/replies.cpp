/*
 * Builders for common Reply shapes: text with a status and type, JSON built on text_reply, and a
 * redirect that carries only a Location header and an empty body.
 */
#include "world/world.h"

namespace corvind::world {

Reply text_reply(int status, std::string body, std::string content_type) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

Reply json_reply(int status, std::string body) {
  return text_reply(status, std::move(body), "application/json");
}

Reply redirect_reply(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  r.content_type = "text/plain";
  return r;
}

}  // namespace corvind::world
