// One exchange over curl. Redirects are followed here rather than by curl:
// curl keeps custom headers on a same-host redirect, and an Authorization
// header must never reach a redirected request. Following them by hand also
// lets each hop take the pooled handle of its own host.
//
// Two things curl offers are done here instead: gzip decoding (curl takes a
// stream that stops early for a whole one) and the read time-out (curl's
// low-speed limit averages over several seconds; the time-out is per read).
//
// Each hop goes on the wire once. When a reused connection dies before an
// answer, curl sends the request again on a fresh one by itself, although the
// server may have read the first copy and acted on it: a POST (a one-time code)
// would be spent twice and a GET would pass the retry policy's three sends. The
// second send is stopped before it leaves, and the failure goes to the caller's
// policy. A POST also never rides a reused connection, so that a server that
// dropped an idle connection at the wrong moment does not fail a request that
// may not be retried.
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <exception>

#include "core/text.h"
#include "net/transport.h"
#include "platform/platform.h"

// The root certificates, built in by corvind_embed (cmake/embed.cmake).
extern "C" const unsigned char corvind_ca_bundle[];
extern "C" const unsigned char corvind_ca_bundle_end[];

namespace corvind::net::detail {

namespace {

constexpr long kBufferSize = 256 * 1024;  // bigger reads for multi-megabyte game files

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool has_header(const Request& r, std::string_view name) {
  for (const auto& h : r.headers)
    if (same_name(h.name, name)) return true;
  return false;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What curl's callbacks learn about one hop.
struct Hop {
  Receiver* receiver = nullptr;
  // The head being read; starts over at every status line (after a 1xx).
  struct Seen {
    long status = 0;
    bool head_done = false;
    bool has_location = false;
    bool encoded = false;  // any content coding: the length is not the body's
    bool gzip = false;
    std::optional<std::uint64_t> content_length;
  } seen;
  bool redirect = false;   // a redirect this exchange follows: its body is dropped
  bool delivered = false;  // the receiver has the head: later failures are body failures
  std::unique_ptr<Gunzip> gunzip;
  std::optional<std::string> stop;          // the receiver's own error
  std::optional<std::string> decode_error;  // damaged gzip data

  // The read time-out: no byte for read_timeout once connected.
  std::chrono::seconds read_timeout{0};
  bool connected = false;
  int sends = 0;        // times curl was about to send this hop's request
  bool resent = false;  // a second send was stopped
  bool timed_out = false;
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_down = 0, last_up = 0;

  void active() { last_activity = std::chrono::steady_clock::now(); }
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t n = size * count;
  hop.active();
  const std::string_view line(data, n);
  auto& seen = hop.seen;
  if (seen.head_done) return n;  // trailers of a chunked body
  if (line.starts_with("HTTP/")) {
    // A new head starts (after a 1xx, or the first one): "HTTP/1.1 200 OK".
    seen = Hop::Seen{};
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos)
      seen.status = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    return n;
  }
  if (trim(line).empty()) {
    if (seen.status >= 100 && seen.status < 200) return n;  // an interim head; the real one follows
    seen.head_done = true;
    if (is_redirect(seen.status) && seen.has_location) {
      hop.redirect = true;
      return n;
    }
    hop.delivered = true;
    if (seen.gzip) hop.gunzip = std::make_unique<Gunzip>();
    try {
      Head head{seen.status, seen.encoded ? std::nullopt : seen.content_length};
      if (auto ok = hop.receiver->head(head); !ok) {
        hop.stop = ok.error();
        return 0;
      }
    } catch (const std::exception& e) {
      hop.stop = format("error receiving answer: {}", e.what());
      return 0;
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string_view name = trim(line.substr(0, colon));
  const std::string_view value = trim(line.substr(colon + 1));
  if (same_name(name, "location")) {
    seen.has_location = !value.empty();
  } else if (same_name(name, "content-encoding")) {
    // Only gzip is asked for; another coding is handed on as it came.
    seen.gzip = same_name(value, "gzip") || same_name(value, "x-gzip");
    seen.encoded = !value.empty() && !same_name(value, "identity");
  } else if (same_name(name, "content-length")) {
    char* end = nullptr;
    const std::string text(value);
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end && *end == '\0' && !text.empty()) seen.content_length = v;
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t n = size * count;
  hop.active();
  if (!hop.delivered) return n;  // the body of a redirect being followed
  try {
    auto deliver = [&hop](std::string_view piece) -> Status {
      auto ok = hop.receiver->body(piece);
      if (!ok) hop.stop = ok.error();
      return ok;
    };
    const std::string_view chunk(data, n);
    if (!hop.gunzip) return deliver(chunk) ? n : 0;
    if (auto ok = hop.gunzip->feed(chunk, deliver); !ok) {
      if (!hop.stop) hop.decode_error = ok.error();
      return 0;
    }
  } catch (const std::exception& e) {
    hop.stop = format("error receiving body: {}", e.what());
    return 0;
  }
  return n;
}

// Called before every send of the request, a send curl repeats by itself on a
// fresh connection included.
int on_connected(void* user, char*, char*, int, int) {
  auto& hop = *static_cast<Hop*>(user);
  if (++hop.sends > 1) {
    hop.resent = true;
    return CURL_PREREQFUNC_ABORT;
  }
  hop.connected = true;
  hop.active();
  return CURL_PREREQFUNC_OK;
}

// Called at least about once a second: ends a transfer that received nothing
// for the read time-out. Sending a request body has no time-out.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t up_total, curl_off_t up) {
  auto& hop = *static_cast<Hop*>(user);
  if (down != hop.last_down || up != hop.last_up) {
    hop.last_down = down;
    hop.last_up = up;
    hop.active();
    return 0;
  }
  if (!hop.connected || hop.read_timeout.count() <= 0) return 0;
  if (up_total > 0 && up < up_total) return 0;
  if (std::chrono::steady_clock::now() - hop.last_activity < hop.read_timeout) return 0;
  hop.timed_out = true;
  return 1;
}

// Line breaks in a header would let a value (a token from a server, say) add
// headers or requests of its own; such a request is not sent. The text names
// the header but never its value.
std::optional<std::string> check_headers(const Request& r) {
  for (const auto& h : r.headers) {
    if (h.name.find_first_of("\r\n:") != std::string::npos ||
        h.value.find_first_of("\r\n") != std::string::npos)
      return format("error building request for url ({}): header {} holds a line break", r.url,
                    h.name.find_first_of("\r\n") == std::string::npos ? h.name : "name");
  }
  return std::nullopt;
}

curl_slist* header_list(const Request& r) {
  curl_slist* list = nullptr;
  for (const auto& h : r.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    list = curl_slist_append(list, line.c_str());
  }
  // "Accept:" with nothing after it keeps curl from adding its own.
  if (!has_header(r, "accept"))
    list = curl_slist_append(list, r.default_accept ? "Accept: */*" : "Accept:");
  if (!has_header(r, "accept-encoding")) list = curl_slist_append(list, "Accept-Encoding: gzip");
  // No "Expect: 100-continue" round trip before a body.
  if (!has_header(r, "expect")) list = curl_slist_append(list, "Expect:");
  return list;
}

void configure(CURL* h, const Request& r, const ClientSettings& s, Hop& hop, char* errbuf,
               curl_slist* headers) {
  static const std::string agent(kUserAgent);
  curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
  hop.read_timeout = s.read_timeout;
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &hop);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop);
  curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
  // An empty proxy turns proxies off, environment variables included.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // gzip is decoded here (Gunzip)
  // Only the embedded roots are trusted: no bundle file, no certificate folder.
  curl_blob ca{const_cast<unsigned char*>(corvind_ca_bundle),
               static_cast<std::size_t>(corvind_ca_bundle_end - corvind_ca_bundle),
               CURL_BLOB_NOCOPY};
  curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
  curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  if (r.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    if (r.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (r.body || r.method == "POST") {
      const std::string_view body = r.body ? std::string_view(*r.body) : std::string_view();
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
  }
}

std::string describe(CURLcode code, const char* errbuf, const Hop& hop, const std::string& url) {
  // curl's buffer may hold a system text (Schannel's, on Windows) in the
  // system's code page and with its line break.
  std::string detail =
      platform::system_text(errbuf[0] ? std::string_view(errbuf) : curl_easy_strerror(code));
  if (hop.timed_out)
    detail = format("operation timed out: no data received for {} s", hop.read_timeout.count());
  if (hop.resent) detail = "the server closed the connection without answering";
  if (!hop.delivered) return format("error sending request for url ({}): {}", url, detail);
  if (hop.decode_error)
    return format("error decoding response body from url ({}): {}", url, *hop.decode_error);
  return format("error reading response body from url ({}): {}", url, detail);
}

// The next request of a redirect: the method a browser would use, never the
// Authorization header.
void redirect_request(Request& r, long status, std::string next_url) {
  r.url = std::move(next_url);
  std::erase_if(r.headers, [](const Header& h) { return same_name(h.name, "authorization"); });
  const bool to_get = (status == 303 && r.method != "HEAD") ||
                      ((status == 301 || status == 302) && r.method == "POST");
  if (to_get) {
    r.method = "GET";
    r.body.reset();
    std::erase_if(r.headers, [](const Header& h) {
      return same_name(h.name, "content-type") || same_name(h.name, "content-length");
    });
  }
}

Failure failure(Phase phase, std::string text, bool timed_out = false) {
  Failure f;
  f.phase = phase;
  f.text = std::move(text);
  f.timed_out = timed_out;
  return f;
}

}  // namespace

std::expected<long, Failure> exchange(Client& client, const Request& original, Receiver& receiver) {
  if (auto bad = check_headers(original)) return std::unexpected(failure(Phase::Stopped, *bad));
  Request r = original;
  for (long redirects = 0;; ++redirects) {
    Lease lease(client, host_key(r.url));
    if (!lease.handle)
      return std::unexpected(failure(
          Phase::Transport, format("error sending request for url ({}): no handle", r.url)));
    Hop hop;
    hop.receiver = &receiver;
    char errbuf[CURL_ERROR_SIZE];
    errbuf[0] = '\0';
    curl_slist* headers = header_list(r);
    configure(lease.handle, r, client.settings, hop, errbuf, headers);
    const CURLcode code = curl_easy_perform(lease.handle);
    std::string next_url;
    if (code == CURLE_OK && hop.redirect) {
      char* next = nullptr;
      curl_easy_getinfo(lease.handle, CURLINFO_REDIRECT_URL, &next);
      if (next) next_url = next;
    }
    // Drops every pointer into this frame (error buffer, hop, header list)
    // while keeping the connection for the next request.
    curl_easy_reset(lease.handle);
    curl_slist_free_all(headers);

    if (hop.stop) return std::unexpected(failure(Phase::Stopped, *hop.stop));
    if (code == CURLE_OK && hop.gunzip && !hop.gunzip->complete())
      hop.decode_error = "gzip data ends early";
    if (code != CURLE_OK || hop.decode_error)
      return std::unexpected(failure(hop.delivered ? Phase::Body : Phase::Transport,
                                     describe(code, errbuf, hop, r.url),
                                     hop.timed_out || code == CURLE_OPERATION_TIMEDOUT));
    if (!hop.seen.head_done)
      return std::unexpected(failure(
          Phase::Transport, format("error sending request for url ({}): no answer", r.url)));
    if (!hop.redirect) return hop.seen.status;
    if (next_url.empty())
      return std::unexpected(
          failure(Phase::Transport,
                  format("error following redirect for url ({}): unusable location", r.url)));
    if (redirects + 1 > client.settings.max_redirects)
      return std::unexpected(
          failure(Phase::Transport,
                  format("error following redirect for url ({}): too many redirects (more than {})",
                         original.url, client.settings.max_redirects)));
    redirect_request(r, hop.seen.status, std::move(next_url));
  }
}

}  // namespace corvind::net::detail
