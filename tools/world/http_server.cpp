/*
 * Runs a small threaded HTTP/1.1 server for the world. One acceptor thread takes connections and
 * starts a thread for each. That thread reads requests, passes each to hooks.dispatch and writes
 * the Reply, applying the Reply's fault options: reset, close or stall before the head, a
 * truncated body, or a chunked filler of a set length. Server::lock guards the open descriptors
 * and the connection threads, which the acceptor, the connection threads and stop_server all
 * share. stop_server, which the destructor also runs, sets stopping once, wakes the listener,
 * shuts every open socket down and joins every thread. gzip_encode compresses the bodies of
 * replies that ask for it.
 */
#include "world/http_server.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/text.h"

namespace corvind::world::detail {

namespace {

constexpr std::size_t kMaxHead = 1 << 20;          // a larger request head is refused
constexpr std::size_t kMaxRequestBody = 1u << 30;  // more than any test uploads
// Size of the stack buffer that each fill call reads into.
constexpr std::size_t kReadChunk = 64 * 1024;

// ASCII-only lowercasing, used for header names and header values so that matching ignores case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Strips only spaces and tabs from both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Unlisted statuses get the generic phrase, so 418 goes out as "HTTP/1.1 418 Status".
const char* reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Status";
  }
}

// One connection's socket and the bytes read from it but not yet consumed
// (a pipelined next request may already sit there).
struct Conn {
  Server& server;
  Socket fd;
  // read_request erases each request as it parses it, so a pipelined follower stays at the front
  // for the next call.
  std::string in;
  // Once set, fill returns false at once without reading again.
  bool eof = false;

  // Reads more into `in`; false at end of stream, on error, or when stopping.
  bool fill() {
    if (eof) return false;
    char buf[kReadChunk];
    // A zero or negative count (end of stream, error or stop) is handled the same way: the
    // connection is marked eof for good.
    const std::ptrdiff_t n = receive(fd, buf, sizeof buf, server.stopping);
    if (n > 0) {
      in.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    eof = true;
    return false;
  }

  // Sends both parts, such as a head and a body prefix; false once the peer is gone or the server
  // stops.
  bool send_all(std::string_view a, std::string_view b = {}) {
    return send_both(fd, a, b, server.stopping);
  }

  // Sends nothing more and returns once the client has closed its side (or the
  // server stops, which shuts the socket down and so ends the wait too).
  void wait_for_client_to_leave() { wait_for_peer_close(fd, server.stopping); }
};

// The descriptor is removed under the lock before it is closed. stop_server shuts down open_fds
// under the same lock, so it only touches descriptors that are still open.
void unregister(Server& server, Socket fd) {
  std::lock_guard<std::mutex> hold(server.lock);
  server.open_fds.erase(fd);
}

// An abortive close: the client sees a reset, not an orderly end of stream.
void reset_close(Server& server, Socket fd) {
  unregister(server, fd);
  close_socket(fd, /*reset=*/true);
}

void plain_close(Server& server, Socket fd) {
  unregister(server, fd);
  close_socket(fd, /*reset=*/false);
}

enum class ReadResult { Ok, Closed, Bad, TooLarge };

// Reads one request: head, then a Content-Length or chunked body. Answers
// "Expect: 100-continue" itself so that clients that ask do not wait.
ReadResult read_request(Conn& c, Request& req, bool& keep_alive) {
  std::size_t head_end;
  for (;;) {
    // Not a request at all (a TLS hello, say): refuse at once rather than wait
    // for a head that never comes.
    while (c.in.starts_with("\r\n")) c.in.erase(0, 2);  // stray line ends between requests
    // A head must begin with an uppercase letter, as methods do. '\r' is let through because it
    // may be the first half of a "\r\n" that is still arriving.
    if (!c.in.empty() && c.in[0] != '\r' && (c.in[0] < 'A' || c.in[0] > 'Z'))
      return ReadResult::Bad;
    head_end = c.in.find("\r\n\r\n");
    if (head_end != std::string::npos) break;
    // Checked only while no blank line has been found, so a head is refused once more than 1 MiB
    // has been buffered without one.
    if (c.in.size() > kMaxHead) return ReadResult::TooLarge;
    // End of stream with nothing buffered is a clean close; end of stream with a partial head is
    // Bad.
    if (!c.fill()) return c.in.empty() ? ReadResult::Closed : ReadResult::Bad;
  }
  const std::string head = c.in.substr(0, head_end);
  // Drops the head and its blank line, leaving the body and any pipelined bytes in `in`.
  c.in.erase(0, head_end + 4);

  std::size_t line_end = head.find("\r\n");
  const std::string_view request_line = std::string_view(head).substr(0, line_end);
  // The method ends at the first space and the version starts after the last one, so "GET /a b
  // HTTP/1.1" yields the target "/a b".
  const auto sp1 = request_line.find(' ');
  const auto sp2 = request_line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return ReadResult::Bad;
  req.method = std::string(request_line.substr(0, sp1));
  std::string target(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
  const std::string_view version = request_line.substr(sp2 + 1);
  if (version.substr(0, 5) != "HTTP/") return ReadResult::Bad;
  // An absolute-form target ("http://host/path") is reduced to its path.
  if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
    const auto slash = target.find('/', target.find("//") + 2);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  const auto q = target.find('?');
  req.path = target.substr(0, q);
  req.query = q == std::string::npos ? "" : target.substr(q + 1);

  // Lines without a colon are skipped. Names are trimmed and lowercased, values are trimmed, and
  // repeated headers are all kept in order.
  while (line_end != std::string::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string_view line = std::string_view(head).substr(
        start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    req.headers.emplace_back(lower(trim(line.substr(0, colon))),
                             std::string(trim(line.substr(colon + 1))));
  }

  const std::string connection = lower(req.header("connection").value_or(""));
  // HTTP/1.0 closes unless Connection mentions keep-alive. Any other version stays open unless
  // Connection contains "close".
  keep_alive = version == "HTTP/1.0" ? connection.find("keep-alive") != std::string::npos
                                     : connection.find("close") == std::string::npos;

  // If sending the interim 100 Continue fails, the client is treated as gone.
  if (lower(req.header("expect").value_or("")) == "100-continue" &&
      !c.send_all("HTTP/1.1 100 Continue\r\n\r\n"))
    return ReadResult::Closed;

  const std::string encoding = lower(req.header("transfer-encoding").value_or(""));
  if (encoding.find("chunked") != std::string::npos) {
    for (;;) {
      std::size_t eol;
      while ((eol = c.in.find("\r\n")) == std::string::npos)
        if (!c.fill()) return ReadResult::Bad;
      // strtoull stops at the first non-hex character, so a size line "1a;x=y" reads as 26. A line
      // with no leading hex digit reads as 0 and ends the body.
      const std::size_t size = std::strtoull(c.in.c_str(), nullptr, 16);
      c.in.erase(0, eol + 2);
      // After the zero-size chunk, trailer lines are read and discarded until the empty line.
      if (size == 0) {
        // Trailers, if any, end with an empty line.
        for (;;) {
          while ((eol = c.in.find("\r\n")) == std::string::npos)
            if (!c.fill()) return ReadResult::Bad;
          const bool last = eol == 0;
          c.in.erase(0, eol + 2);
          if (last) return ReadResult::Ok;
        }
      }
      // The limit applies to the whole body accumulated so far, not to one chunk.
      if (req.body.size() + size > kMaxRequestBody) return ReadResult::TooLarge;
      // Waits for the chunk data plus its closing CRLF, then drops those two bytes along with the
      // data.
      while (c.in.size() < size + 2)
        if (!c.fill()) return ReadResult::Bad;
      req.body.append(c.in, 0, size);
      c.in.erase(0, size + 2);
    }
  }
  // Reached only without chunked encoding, because the chunked loop returns from inside. A value
  // that does not parse reads as 0 and gives an empty body.
  if (const auto length = req.header("content-length")) {
    const std::size_t size = std::strtoull(length->c_str(), nullptr, 10);
    if (size > kMaxRequestBody) return ReadResult::TooLarge;
    while (c.in.size() < size)
      if (!c.fill()) return ReadResult::Bad;
    req.body = c.in.substr(0, size);
    c.in.erase(0, size);
  }
  return ReadResult::Ok;
}

// Compares the lowercased reply name with `name`, so callers pass names in lowercase.
bool has_header(const Reply& r, std::string_view name) {
  for (const auto& [n, v] : r.headers)
    if (lower(n) == name) return true;
  return false;
}

enum class After { KeepOpen, Close, Reset };

// Writes the answer, applying its faults. Says what becomes of the connection.
After write_reply(Conn& c, const Request& req, const Reply& reply, bool keep_alive) {
  // None of these three faults sends anything. Reset takes precedence over close, and close over
  // stall.
  if (reply.reset_before_head) return After::Reset;
  if (reply.close_before_head) return After::Close;
  if (reply.stall_before_head) {
    c.wait_for_client_to_leave();
    return After::Close;
  }

  std::string encoded;
  // shared_body is used in preference to body when it is set.
  std::string_view body =
      reply.shared_body ? std::string_view(*reply.shared_body) : std::string_view(reply.body);
  if (reply.gzip) {
    encoded = gzip_encode(body);
    body = encoded;
  }
  // 1xx, 204 and 304 never carry a body. For HEAD the Content-Length still gives the size a GET
  // would receive, gzip included.
  const bool no_body_status = reply.status < 200 || reply.status == 204 || reply.status == 304;
  const bool head_only = req.method == "HEAD" || no_body_status;
  if (no_body_status) body = {};

  const bool fault = reply.reset_after || reply.stall_after;
  std::string head = format("HTTP/1.1 {} {}\r\n", reply.status, reason_phrase(reply.status));
  // Content-Length is added only when the reply has none and the status is neither 1xx nor 204. A
  // 304 therefore gets "Content-Length: 0" because its body was cleared. A chunked filler replaces
  // the length.
  if (reply.chunked_filler)
    head += "Transfer-Encoding: chunked\r\n";
  else if (!has_header(reply, "content-length") && reply.status >= 200 && reply.status != 204)
    head += format("Content-Length: {}\r\n", body.size());
  if (!has_header(reply, "content-type") && !reply.content_type.empty())
    head += "Content-Type: " + reply.content_type + "\r\n";
  if (reply.gzip && !has_header(reply, "content-encoding")) head += "Content-Encoding: gzip\r\n";
  bool asks_close = false;  // a reply may say "Connection: close" itself
  for (const auto& [name, value] : reply.headers)
    if (lower(name) == "connection" && lower(value).find("close") != std::string::npos)
      asks_close = true;
  // The connection closes after this reply if the client did not keep alive, if a truncating fault
  // is set, or if the reply's own headers say close. A Connection header set by the reply is sent
  // exactly as given.
  const bool close_after = !keep_alive || fault || asks_close;
  if (!has_header(reply, "connection"))
    head += close_after ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";

  if (head_only) return c.send_all(head) && !close_after ? After::KeepOpen : After::Close;

  if (reply.chunked_filler) {
    if (!c.send_all(head)) return After::Close;
    static const std::string piece(64 * 1024, 'f');
    // Filler goes out in 'f' chunks of at most 64 KiB. For example, 100000 bytes are sent as a
    // "10000" chunk of 65536 bytes and then an "86a0" chunk of 34464 bytes.
    for (std::uint64_t left = *reply.chunked_filler; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      char size_line[32];
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
      if (!c.send_all(size_line, std::string_view(piece).substr(0, n)) || !c.send_all("\r\n"))
        return After::Close;  // the client went away
      left -= n;
    }
    if (!c.send_all("0\r\n\r\n")) return After::Close;
    return close_after ? After::Close : After::KeepOpen;
  }
  if (reply.reset_after) {
    // Sends the head and at most reset_after body bytes. The send result is ignored because the
    // connection is reset either way.
    c.send_all(head, body.substr(0, std::min(*reply.reset_after, body.size())));
    return After::Reset;
  }
  if (reply.stall_after) {
    // Sends the head and the body prefix, then holds the connection until the client gives up.
    if (c.send_all(head, body.substr(0, std::min(*reply.stall_after, body.size()))))
      c.wait_for_client_to_leave();
    return After::Close;
  }
  if (!c.send_all(head, body)) return After::Close;
  return close_after ? After::Close : After::KeepOpen;
}

// Serves requests on one connection until the loop ends. A malformed request gets 400 and an
// oversized one 431, each with Connection: close. A handler that throws becomes a 500 text reply,
// and the connection then follows keep-alive as usual.
void serve_connection(Server& server, Socket fd) {
  Conn c{server, fd, {}};
  After after = After::Close;
  for (;;) {
    Request req;
    bool keep_alive = true;
    const ReadResult read = read_request(c, req, keep_alive);
    if (read == ReadResult::Closed) break;
    if (read != ReadResult::Ok) {
      const int status = read == ReadResult::TooLarge ? 431 : 400;
      c.send_all(format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status,
                        reason_phrase(status)));
      break;
    }
    Reply reply;
    try {
      reply = server.hooks.dispatch(req);
    } catch (const std::exception& e) {
      reply = text_reply(500, format("handler failed: {}", e.what()));
    }
    after = write_reply(c, req, reply, keep_alive);
    if (after != After::KeepOpen) break;
  }
  // Only write_reply's Reset leads to an abortive close. Every other exit, including read
  // failures, closes in order.
  if (after == After::Reset) {
    reset_close(server, fd);
  } else {
    plain_close(server, fd);
  }
}

// Moves finished connections out under the lock and joins them afterwards, so the lock is held
// only while the list is walked. done is set after serve_connection returns, so these joins end
// promptly.
void reap_finished(Server& server) {
  std::list<Server::Connection> finished;
  {
    std::lock_guard<std::mutex> hold(server.lock);
    for (auto it = server.connections.begin(); it != server.connections.end();) {
      auto next = std::next(it);
      if (it->done->load()) finished.splice(finished.end(), server.connections, it);
      it = next;
    }
  }
  for (auto& conn : finished) conn.thread.join();
}

void accept_loop(Server& server) {
  for (;;) {
    const Socket fd = accept_next(server.listener, server.stopping);
    // Checked after every accept, so a connection accepted during a stop is reset rather than
    // served.
    if (server.stopping.load()) {
      if (fd != kNoSocket) close_socket(fd, /*reset=*/true);
      return;
    }
    if (fd == kNoSocket) continue;
    server.accepted.fetch_add(1);
    // The hook can reset a connection right after it is accepted. Such connections are still
    // counted in `accepted`.
    if (server.hooks.refuse_next && server.hooks.refuse_next()) {
      close_socket(fd, /*reset=*/true);
      continue;
    }
    // Reaping on each accept keeps finished threads from piling up in the list.
    reap_finished(server);
    std::lock_guard<std::mutex> hold(server.lock);
    // The descriptor is registered and its thread started under one lock hold. stop_server, which
    // takes the same lock, therefore sees either both or neither.
    server.open_fds.insert(fd);
    auto done = std::make_shared<std::atomic<bool>>(false);
    server.connections.push_back({std::thread([&server, fd, done] {
                                    serve_connection(server, fd);
                                    done->store(true);
                                  }),
                                  done});
  }
}

}  // namespace

// The hooks are stored before the acceptor starts. If the listener fails to open, its status is
// returned and no thread is started.
Status start_server(Server& server, ServerHooks hooks) {
  server.hooks = std::move(hooks);
  if (auto opened = open_listener(server.listener); !opened) return opened;
  server.port = server.listener.port;
  server.acceptor = std::thread([&server] { accept_loop(server); });
  return {};
}

void stop_server(Server& server) {
  // The exchange makes any later call, such as the destructor's after an explicit stop, return at
  // once.
  if (server.stopping.exchange(true)) return;
  wake_listener(server.listener);
  // The acceptor is joined before the connections are collected, so no connection can be added
  // after the splice below.
  if (server.acceptor.joinable()) server.acceptor.join();
  std::list<Server::Connection> all;
  {
    std::lock_guard<std::mutex> hold(server.lock);
    // Wakes reads, stalled waits and blocked writes alike; the threads close
    // their own sockets, so no descriptor is closed twice or reused under them.
    for (Socket fd : server.open_fds) shut_down(fd);
    all.splice(all.end(), server.connections);
  }
  for (auto& conn : all) conn.thread.join();
  // The listener is closed last, after every thread has finished.
  close_listener(server.listener);
}

Server::~Server() {
  stop_server(*this);
}

}  // namespace corvind::world::detail

namespace corvind::world {

// Compresses in a single deflate call with Z_FINISH into a buffer sized by deflateBound plus some
// slack, then trims the buffer to total_out. If initialisation fails, the result is empty.
std::string gzip_encode(std::string_view bytes) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper rather than a zlib one.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace corvind::world
