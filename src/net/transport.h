// Inside of the HTTP client: the pool of curl handles (client_pool.cpp) and one
// exchange over it with redirects followed by hand (curl_transport.cpp). Only
// the operations of http.cpp use this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "net/http.h"

typedef void CURL;

namespace corvind::net {

// The client: its fixed settings and the idle handles kept for reuse. Each curl
// handle keeps at most one connection, so an idle handle is an idle connection.
struct Client {
  ClientSettings settings;
  std::mutex lock;  // guards idle and idle_total; never held during a transfer
  std::unordered_map<std::string, std::vector<CURL*>> idle;  // by "scheme://host:port"
  std::size_t idle_total = 0;

  explicit Client(ClientSettings s);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
};

namespace detail {

// A handle taken from the pool for one host; it goes back (or is closed) when
// the lease ends.
struct Lease {
  Client* client = nullptr;
  std::string host;
  CURL* handle = nullptr;

  Lease(Client& c, std::string host_key);
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
};

// Decodes a gzip body as it arrives (members may follow each other). curl's own
// decoder takes a stream that ends early for a complete one; this one does not.
struct Gunzip {
  struct State;
  std::unique_ptr<State> state;
  Gunzip();
  ~Gunzip();
  // Decoded pieces go to `out` (at most 64 KiB each); an error is zlib's text.
  Status feed(std::string_view bytes, const std::function<Status(std::string_view)>& out);
  // Whether the data so far ends exactly at the end of a gzip member.
  bool complete() const;
};

// "scheme://host:port" of an address, the pool's key; empty when it does not parse.
std::string host_key(const std::string& url);

// Where an exchange went wrong, which decides retries and texts.
enum class Phase {
  Transport,  // no final status yet: refused, reset, timed out, bad address, too many redirects
  Body,       // the status arrived, reading the body failed
  Stopped,    // a receiver returned an error; its text is kept as it is
};

struct Failure {
  Phase phase = Phase::Transport;
  std::string text;
  bool timed_out = false;  // the read time-out ran out
};

struct Head {
  long status = 0;
  // Decoded body size when the server announced it (no content encoding).
  std::optional<std::uint64_t> content_length;
};

// Receives the final answer of an exchange (never a redirect that was followed).
struct Receiver {
  std::function<Status(const Head&)> head;
  std::function<Status(std::string_view chunk)> body;
};

// One request, redirects followed (at most settings.max_redirects, never
// carrying Authorization), answer handed to `receiver`. Returns the final status.
std::expected<long, Failure> exchange(Client& client, const Request& request, Receiver& receiver);

}  // namespace detail
}  // namespace corvind::net
