// The stand-in for every outside service: one HTTP/1.1 server on 127.0.0.1 (never
// any other address) serving generated or fixture content with real digests, with
// faults scripted per path. Tests start one on port 0; the corvind-world
// executable runs one and prints an endpoints file for CORVIND_ENDPOINTS.
//
// Every member may be called from any thread while the server runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/endpoints.h"
#include "core/result.h"

namespace corvind::world {

// One request as the world received it.
struct Request {
  std::string method;
  std::string path;   // without the query, not percent-decoded
  std::string query;  // after "?", raw; empty when none
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  // Value of the first header with this name (any case), or none.
  std::optional<std::string> header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  // Used instead of `body` when set: large bodies served without copies.
  std::shared_ptr<const std::string> shared_body;
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
  bool gzip = false;  // send the body gzip-encoded (Content-Encoding: gzip)
  // Sent in place of the body, in chunked coding and with no Content-Length:
  // this many filler bytes, in pieces of 64 KiB, then the last chunk. A body
  // whose size nobody announced, as long as a test needs it to be, without
  // the world holding it.
  std::optional<std::uint64_t> chunked_filler;
  // Faults while the body is sent:
  std::optional<std::size_t> reset_after;  // send this many body bytes, then reset the connection
  std::optional<std::size_t> stall_after;  // send this many body bytes, then send nothing more
                                           // until the client goes away
  // Faults before the status line, once the request has been read whole:
  bool reset_before_head = false;  // reset the connection without answering
  bool close_before_head = false;  // close the connection in order without answering
  bool stall_before_head = false;  // send nothing at all until the client goes away
};

Reply text_reply(int status, std::string body, std::string content_type = "text/plain");
Reply json_reply(int status, std::string body);
Reply redirect_reply(std::string location, int status = 302);

// `size` bytes that look random and are the same for the same seed: content for
// generated files whose digests tests compute with net::hex_digest.
std::shared_ptr<const std::string> generated_bytes(std::size_t size, std::uint64_t seed);

// `bytes` gzip-encoded, for tests that damage or cut a stream themselves.
std::string gzip_encode(std::string_view bytes);

// The endpoints as the JSON object file that CORVIND_ENDPOINTS names: every key
// of the record, each a string.
std::string endpoints_json(const Endpoints& endpoints);

using Handler = std::function<Reply(const Request&)>;

// For tests of the client side of faults: a port on 127.0.0.1 that nothing
// listens on, and one raw exchange (send `bytes`, read until the server closes
// the connection; "connect failed" when nothing listens).
int unused_port();
std::string raw_exchange(int port, const std::string& bytes);

// Every regular file below `folder`, by its "/"-separated path relative to it.
Result<std::map<std::string, std::string>> read_folder(const std::filesystem::path& folder);

class World {
 public:
  // Binds 127.0.0.1 on a free port and starts serving.
  static std::unique_ptr<World> start();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  int port() const;
  // "http://127.0.0.1:{port}" followed by `path`.
  std::string url(std::string_view path = "") const;

  // A fixed answer for GET (and HEAD) of exactly `path`.
  void file(const std::string& path, std::string body,
            std::string content_type = "application/octet-stream");
  void file(const std::string& path, std::shared_ptr<const std::string> body,
            std::string content_type = "application/octet-stream");
  // A handler for `method` ("*" for any) and exactly `path`.
  void route(const std::string& method, const std::string& path, Handler handler);
  // A handler for every path that starts with `prefix`; the longest prefix wins.
  void route_prefix(const std::string& method, const std::string& prefix, Handler handler);
  // Answers given in turn to the next requests of `path` (any method), before
  // its file or route. Appends to what is still queued.
  void script(const std::string& path, std::vector<Reply> replies);
  // `from` redirects through `hops` - 1 intermediate paths to `to` (`hops` redirects).
  void redirect_chain(const std::string& from, int hops, const std::string& to);
  // The next `count` connections are reset as soon as they are accepted.
  void refuse_connections(int count);
  // Serves every regular file below `folder` under `prefix` + its relative path
  // ("/" separators), read now. An unreadable folder or file is an error.
  Status serve_directory(const std::string& prefix, const std::filesystem::path& folder);

  // Connections accepted so far, refused ones included (shows connection reuse).
  std::size_t connections() const;

  // Every request received so far, in arrival order.
  std::vector<Request> requests() const;
  std::size_t count(std::string_view path) const;
  void clear_requests();

  // Every endpoint of the launcher pointed at this world. Each outside service
  // gets a path prefix of its own (see world.cpp); the maker's asset service is
  // the root, so "/pack/" and "/launcher/" sit at the top.
  Endpoints endpoints() const;

  struct Impl;

 private:
  World();
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvind::world
