// The one HTTP client and the operations built on it. Every operation blocks,
// may be called from any thread and returns its result or one error text.
// Bytes are carried in std::string (std::string_view for views).
//
// The launcher uses the process-wide `shared_client()`; the overloads without a
// Client argument go through it. Tests may build a client of their own with
// shorter time-outs or a recording sleep.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvind::net {

using Json = nlohmann::json;  // object members sorted in byte order of the key

inline constexpr std::string_view kUserAgent = "CorvindLauncher/0.0.4";
// Every body held in memory has a bound that fits what it holds, checked
// against an announced length before any byte is read and against the decoded
// bytes while they arrive: documents (and error bodies) up to the text limit,
// pictures up to the picture limit. An answer over it fails with "response too
// big: ...". Bodies streamed to disk (net/download.h) name their own bound.
inline constexpr std::size_t kTextLimit = 10 * 1024 * 1024;     // 10,485,760 bytes
inline constexpr std::size_t kPictureLimit = 16 * 1024 * 1024;  // skins, ads, event pictures

struct ClientSettings {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::seconds read_timeout{60};  // per read; no overall limit
  long max_redirects = 5;
  std::size_t max_idle_total = 100;
  std::size_t max_idle_per_host = 1;
  // Waits before the second and third send of a GET that failed before a status.
  std::vector<std::chrono::milliseconds> retry_waits{std::chrono::milliseconds(500),
                                                     std::chrono::milliseconds(1000)};
  // How the client waits between retries; tests record it instead of sleeping.
  std::function<void(std::chrono::milliseconds)> sleep;
};

struct Client;  // the connection pool and its settings; opaque
std::shared_ptr<Client> make_client(ClientSettings settings);
Client& shared_client();  // created on first use, thread-safe
const ClientSettings& client_settings(const Client& client);

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  // Without an Accept header of its own a request announces "*/*"; false sends
  // no Accept header at all.
  bool default_accept = true;
};

// A whole answer of a direct send.
struct Answer {
  long status = 0;
  std::string body;  // decoded (gzip) bytes
  // Set when the status arrived but the body could not be read whole, or was
  // over the limit: the description of that failure. `body` is then empty.
  std::optional<std::string> body_error;
  bool body_timed_out = false;  // that failure was the read time-out
};

// Receives the decoded body of a successful answer in pieces. An error stops
// the transfer and becomes the operation's result.
using BodySink = std::function<Status(std::string_view chunk)>;

// GET with the retry policy: up to three sends when no status arrives (waits of
// 0.5 s and 1 s), "HTTP {}: {}" for a status of 400 or above (not retried); the
// body of a success goes to `sink`, and a failure while reading it is returned
// as its description, without a retry. With a `limit`, a success body over it
// (announced or received) fails with "response too big: ..." and is not read on.
Status send_with_retry(Client& client, const Request& request, const BodySink& sink,
                       std::optional<std::size_t> limit = std::nullopt);

// One send, no retry, whatever the status; the body is read whole, up to
// `body_limit` bytes. Used by callers with their own status handling. Fails
// only before a status (the client's description); a failure while reading the
// body (one over the limit included) comes back in Answer::body_error, so
// callers can tell the two apart.
Result<Answer> send_once(Client& client, const Request& request,
                         std::size_t body_limit = kTextLimit);

// The body of an answer as JSON, the way post_form reads it: a body failure
// gives "Failed to read JSON: {}" with its description (a read time-out: that
// description alone), and so does a body that is not one JSON value.
Result<Json> answer_json(const Answer& answer);

Result<std::string> get_text(Client& client, const std::string& url);
// The body whole, up to `limit` bytes (kPictureLimit for a picture).
Result<std::string> get_bytes(Client& client, const std::string& url, std::size_t limit);
Result<Json> fetch_json(Client& client, const std::string& url);
Result<Json> post_form(Client& client, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& pairs);
Result<Json> post_json(Client& client, const std::string& url, const Json& body);

Result<std::string> get_text(const std::string& url);
Result<std::string> get_bytes(const std::string& url, std::size_t limit);
Result<Json> fetch_json(const std::string& url);
Result<Json> post_form(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& pairs);
Result<Json> post_json(const std::string& url, const Json& body);

// Helpers exposed for the callers that build their own requests.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);
// Parses one JSON value; the description ends "at line {} column {}".
Result<Json> parse_json(std::string_view text);
// Compact, members in byte order of their keys, UTF-8 as it is.
std::string compact_json(const Json& value);

}  // namespace corvind::net
