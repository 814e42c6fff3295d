// The six operations and the direct send, over the exchange of curl_transport.cpp.
// A failure before the status is the only one a GET retries; once the status is
// there, a body failure is final.
#include "net/http.h"

#include <algorithm>
#include <thread>

#include "core/text.h"
#include "net/transport.h"

namespace corvind::net {

namespace {

using detail::Phase;

void pause(const ClientSettings& s, std::chrono::milliseconds d) {
  if (s.sleep) {
    s.sleep(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

std::string too_big(const std::string& url, std::size_t limit) {
  return format("response too big: the body from url ({}) is larger than {} bytes", url, limit);
}

std::string as_text(std::string bytes) {
  return is_valid_utf8(bytes) ? std::move(bytes) : utf8_lossy(bytes);
}

// The bound of a body held in memory or streamed under a limit.
struct Bound {
  std::optional<std::size_t> limit;
  std::size_t received = 0;

  // An announced length over the limit fails before a byte is read.
  Status announced(const std::string& url, const detail::Head& h) const {
    if (limit && h.content_length && *h.content_length > *limit) return fail(too_big(url, *limit));
    return {};
  }
  // A body without an announced length (or one that lies) is counted as it arrives.
  Status take(const std::string& url, std::size_t bytes) {
    if (limit && bytes > *limit - received) return fail(too_big(url, *limit));
    received += bytes;
    return {};
  }
};

// send_with_retry with the answer's head visible, so get_bytes can size its buffer.
Status send_with_retry_sized(Client& client, const Request& request,
                             std::optional<std::size_t> limit,
                             const std::function<void(const detail::Head&)>& on_head,
                             const BodySink& sink) {
  const auto& waits = client.settings.retry_waits;
  for (std::size_t attempt = 0;; ++attempt) {
    long status = 0;
    std::string error_body;
    Bound bound{limit};
    detail::Receiver receiver;
    receiver.head = [&](const detail::Head& h) -> Status {
      status = h.status;
      // An error body is bounded while it is read, not from its announced
      // length: a server still writing a long one to a connection we ended
      // at once stalls under wine, where reading up to the bound does not.
      if (status >= 400) return {};
      if (Status fits = bound.announced(request.url, h); !fits) return fits;
      if (on_head) on_head(h);
      return {};
    };
    receiver.body = [&](std::string_view chunk) -> Status {
      if (status < 400) {
        if (Status fits = bound.take(request.url, chunk.size()); !fits) return fits;
        return sink ? sink(chunk) : Status{};
      }
      if (error_body.size() + chunk.size() > kTextLimit) return fail("error body too big");
      error_body.append(chunk);
      return {};
    };
    auto out = detail::exchange(client, request, receiver);
    if (!out && out.error().phase == Phase::Transport) {
      if (attempt < waits.size()) {
        pause(client.settings, waits[attempt]);
        continue;
      }
      return fail(out.error().text);
    }
    if (status >= 400)
      return fail(format("HTTP {}: {}", status, out ? as_text(std::move(error_body)) : ""));
    if (!out) return fail(out.error().text);
    return {};
  }
}

// One send, the body read whole: `limit` caps a success body, `error_limit`
// the body of a status of 400 or above.
Result<Answer> read_answer(Client& client, const Request& request, std::size_t limit,
                           std::size_t error_limit) {
  Answer answer;
  Bound bound;
  detail::Receiver receiver;
  receiver.head = [&](const detail::Head& h) -> Status {
    answer.status = h.status;
    bound.limit = h.status >= 400 ? error_limit : limit;
    // An error body is bounded while it is read (see send_with_retry_sized).
    if (h.status < 400) {
      if (Status fits = bound.announced(request.url, h); !fits) return fits;
    }
    // The buffer is never larger than the bound.
    if (h.content_length)
      answer.body.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(*h.content_length, *bound.limit)));
    return {};
  };
  receiver.body = [&](std::string_view chunk) -> Status {
    if (Status fits = bound.take(request.url, chunk.size()); !fits) return fits;
    answer.body.append(chunk);
    return {};
  };
  auto out = detail::exchange(client, request, receiver);
  if (!out) {
    // Without a status nothing was answered; with one, the failure belongs to the body.
    if (out.error().phase == Phase::Transport || answer.status == 0) return fail(out.error().text);
    answer.body.clear();
    answer.body_error = out.error().text;
    answer.body_timed_out = out.error().timed_out;
  }
  return answer;
}

Request post(const std::string& url, std::vector<Header> headers, std::string body) {
  Request r;
  r.method = "POST";
  r.url = url;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}

}  // namespace

Status send_with_retry(Client& client, const Request& request, const BodySink& sink,
                       std::optional<std::size_t> limit) {
  return send_with_retry_sized(client, request, limit, nullptr, sink);
}

Result<Answer> send_once(Client& client, const Request& request, std::size_t body_limit) {
  return read_answer(client, request, body_limit, body_limit);
}

Result<std::string> get_text(Client& client, const std::string& url) {
  Request r;
  r.url = url;
  std::string body;
  auto st = send_with_retry(
      client, r,
      [&](std::string_view chunk) -> Status {
        body.append(chunk);
        return {};
      },
      kTextLimit);
  if (!st) return fail(st.error());
  return as_text(std::move(body));
}

Result<std::string> get_bytes(Client& client, const std::string& url, std::size_t limit) {
  Request r;
  r.url = url;
  std::string body;
  auto st = send_with_retry_sized(
      client, r, limit,
      [&](const detail::Head& h) {
        if (h.content_length)
          body.reserve(static_cast<std::size_t>(*h.content_length));  // within the limit
      },
      [&](std::string_view chunk) -> Status {
        body.append(chunk);
        return {};
      });
  if (!st) return fail(st.error());
  return body;
}

Result<Json> fetch_json(Client& client, const std::string& url) {
  auto text = get_text(client, url);
  if (!text) return fail(text.error());
  auto value = parse_json(*text);
  if (!value) return fail(format("{}: {}", url, value.error()));
  return value;
}

Result<Json> post_form(Client& client, const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
  const Request r =
      post(url, {{"Content-Type", "application/x-www-form-urlencoded"}}, form_encode(pairs));
  auto answer = read_answer(client, r, kTextLimit, kTextLimit);
  if (!answer) return fail(answer.error());
  // Error statuses carry JSON too (OAuth error objects): read whatever came.
  return answer_json(*answer);
}

Result<Json> post_json(Client& client, const std::string& url, const Json& body) {
  const Request r =
      post(url, {{"Accept", "application/json"}, {"Content-Type", "application/json"}},
           compact_json(body));
  auto answer = read_answer(client, r, kTextLimit, kTextLimit);
  if (!answer) return fail(answer.error());
  if (answer->status >= 400)
    return fail(format("{} {}", answer->status,
                       answer->body_error ? "" : as_text(std::move(answer->body))));
  return answer_json(*answer);
}

Result<std::string> get_text(const std::string& url) {
  return get_text(shared_client(), url);
}
Result<std::string> get_bytes(const std::string& url, std::size_t limit) {
  return get_bytes(shared_client(), url, limit);
}
Result<Json> fetch_json(const std::string& url) {
  return fetch_json(shared_client(), url);
}
Result<Json> post_form(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
  return post_form(shared_client(), url, pairs);
}
Result<Json> post_json(const std::string& url, const Json& body) {
  return post_json(shared_client(), url, body);
}

}  // namespace corvind::net
