#include <zlib.h>

#include "net/transport.h"

namespace corvind::net::detail {

struct Gunzip::State {
  z_stream z{};
  bool ready = false;
  bool in_member = false;  // inside a member whose end has not been seen
  bool any = false;        // some input arrived
};

Gunzip::Gunzip() : state(std::make_unique<State>()) {
  // 15 window bits + 16: gzip wrapper only, with its CRC and length checked.
  state->ready = inflateInit2(&state->z, 15 + 16) == Z_OK;
}

Gunzip::~Gunzip() {
  if (state->ready) inflateEnd(&state->z);
}

Status Gunzip::feed(std::string_view bytes, const std::function<Status(std::string_view)>& out) {
  State& s = *state;
  if (!s.ready) return fail("cannot start the gzip decoder");
  char buf[64 * 1024];
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  s.z.avail_in = static_cast<uInt>(bytes.size());
  if (!bytes.empty()) s.any = true;
  bool output_pending = false;  // a full output buffer: zlib may hold more
  while (s.z.avail_in > 0 || output_pending) {
    if (!s.in_member) {
      if (s.z.avail_in == 0) break;
      // A further member may follow a finished one.
      if (inflateReset(&s.z) != Z_OK) return fail("cannot restart the gzip decoder");
      s.in_member = true;
    }
    s.z.next_out = reinterpret_cast<Bytef*>(buf);
    s.z.avail_out = sizeof buf;
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      return fail(s.z.msg ? std::string("invalid gzip data: ") + s.z.msg
                          : std::string("invalid gzip data"));
    const std::size_t produced = sizeof buf - s.z.avail_out;
    output_pending = s.z.avail_out == 0;
    if (produced > 0) {
      if (auto ok = out(std::string_view(buf, produced)); !ok) return ok;
    }
    if (rc == Z_STREAM_END) s.in_member = false;
    if (rc == Z_BUF_ERROR && produced == 0) break;  // needs more input than is here
  }
  return {};
}

bool Gunzip::complete() const {
  return !state->any || !state->in_member;
}

}  // namespace corvind::net::detail
