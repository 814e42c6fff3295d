/*
 * Tests for a local HTTP server that each test starts with World::start() and configures with
 * files, exact and prefix routes, scripted replies, redirect chains, refused connections, stalls
 * or a served folder. Requests reach it either through the net client, built with net::make_client
 * and sent with send_once, get_text or get_bytes, or as raw bytes through raw_exchange on its
 * port. Checks then read back what the server recorded: requests(), count(path) and connections().
 * Each test owns its server, so recorded state never carries between tests.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/file_read.h"
#include "core/text.h"
#include "net/digest.h"
#include "net/http.h"

namespace corvind::world {
namespace {

// Builds a bare request whose method defaults to GET; the other tests pass POST, PUT, DELETE or
// HEAD through the same helper.
net::Request get(const std::string& url, std::string method = "GET") {
  net::Request r;
  r.method = std::move(method);
  r.url = url;
  return r;
}

TEST(World, AnswersInOrderScriptRouteFilePrefix) {
  auto w = World::start();
  w->file("/a", "file");
  w->route_prefix("GET", "/", [](const Request&) { return text_reply(200, "root prefix"); });
  w->route_prefix("*", "/a/", [](const Request&) { return text_reply(200, "a prefix"); });
  w->route_prefix("GET", "/a/b/", [](const Request&) { return text_reply(200, "a/b prefix"); });
  w->route("POST", "/a", [](const Request& r) { return text_reply(201, "posted " + r.body); });
  // Scripted replies for /a are used once each, in order, ahead of every other handler and
  // whatever the method. After they run out, GET /a falls to the file, POST /a to the route, and
  // deeper paths to the longest matching prefix.
  w->script("/a", {text_reply(503, "first"), text_reply(502, "second")});
  auto client = net::make_client({});
  struct Case {
    std::string method, path;
    long status;
    std::string body;
  } cases[] = {
      {"GET", "/a", 503, "first"},         {"POST", "/a", 502, "second"},
      {"GET", "/a", 200, "file"},          {"GET", "/a/x", 200, "a prefix"},
      {"PUT", "/a/x", 200, "a prefix"},    {"GET", "/a/b/c", 200, "a/b prefix"},
      {"GET", "/zzz", 200, "root prefix"}, {"DELETE", "/zzz", 404, "Not Found"},
  };
  for (const auto& c : cases) {
    auto req = get(w->url(c.path), c.method);
    // The POST in the table gets a body, but the scripted reply answers it, so the route's echo is
    // checked separately below.
    if (c.method == "POST") req.body = "x";
    auto answer = net::send_once(*client, req);
    ASSERT_TRUE(answer) << c.method << " " << c.path << ": " << answer.error();
    EXPECT_EQ(answer->status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(answer->body, c.body) << c.method << " " << c.path;
  }
  auto posted = get(w->url("/a"), "POST");
  posted.body = "data";
  EXPECT_EQ(net::send_once(*client, posted)->body, "posted data");
}

TEST(World, RecordsEveryRequest) {
  auto w = World::start();
  // The path keeps its percent-escapes as sent, and everything after '?' is recorded separately as
  // the query.
  net::Request r = get(w->url("/p/q%20r?x=1&y=%2F"), "POST");
  r.headers = {{"X-Mixed-Case", "Value Kept"}, {"Content-Type", "text/plain"}};
  // The explicit length 13 is needed because the char-pointer constructor stops at the embedded
  // NUL: "body" (4) + NUL (1) + "with nul" (8).
  r.body = std::string("body\0with nul", 13);
  ASSERT_TRUE(net::send_once(*net::make_client({}), r));
  const auto seen = w->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/p/q%20r");
  EXPECT_EQ(seen[0].query, "x=1&y=%2F");
  EXPECT_EQ(seen[0].body, r.body);
  EXPECT_EQ(seen[0].header("x-mixed-case"), "Value Kept");
  EXPECT_EQ(seen[0].header("X-MIXED-CASE"), "Value Kept");
  // Header names are stored lower-cased, while header() lookups ignore case.
  for (const auto& [name, value] : seen[0].headers)
    for (char ch : name) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << name;
  EXPECT_EQ(w->count("/p/q%20r"), 1u);
  w->clear_requests();
  EXPECT_TRUE(w->requests().empty());
}

// The wire as other clients may speak it: keep-alive with several requests in
// one write, a chunked body, HEAD, an absolute-form target, a bad request.
TEST(World, SpeaksHttp11OnTheWire) {
  auto w = World::start();
  w->file("/f", "0123456789", "text/plain");
  w->route("POST", "/echo", [](const Request& r) { return text_reply(200, r.body); });

  // Both requests go in one write; the second asks to close so the exchange ends.
  const std::string two = raw_exchange(
      w->port(),
      "GET /f HTTP/1.1\r\nHost: x\r\n\r\nGET /f HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(two.find("HTTP/1.1 200 OK\r\n"), 0u) << two;
  // The 10-byte body is followed directly by the next status line, so the reply length is exact
  // with no trailing bytes.
  EXPECT_NE(two.find("0123456789HTTP/1.1 200 OK\r\n"), std::string::npos) << two;

  const std::string chunked =
      raw_exchange(w->port(),
                   "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                   "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  EXPECT_NE(chunked.find("\r\n\r\nhello world"), std::string::npos) << chunked;

  const std::string head = raw_exchange(w->port(), "HEAD /f HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos) << head;
  // HEAD reports the file's 10-byte length but the reply stops at the blank line after the
  // headers.
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << head;

  const std::string absolute =
      raw_exchange(w->port(), "GET http://example.invalid/f HTTP/1.0\r\n\r\n");
  EXPECT_NE(absolute.find("\r\n\r\n0123456789"), std::string::npos) << absolute;

  EXPECT_EQ(raw_exchange(w->port(), "\x16\x03\x01 not http").find("HTTP/1.1 400"), 0u);
}

TEST(World, GzipRepliesDecodeToTheBody) {
  auto w = World::start();
  const auto body = generated_bytes(300000, 3);
  w->route("GET", "/z", [body](const Request&) {
    Reply r;
    r.shared_body = body;
    r.gzip = true;
    return r;
  });
  const std::string wire = raw_exchange(w->port(), "GET /z HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(wire.find("Content-Encoding: gzip\r\n"), std::string::npos);
  auto got = net::get_bytes(*net::make_client({}), w->url("/z"), net::kPictureLimit);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, *body);
}

TEST(World, RefusesTheGivenNumberOfConnections) {
  auto w = World::start();
  w->file("/f", "ok");
  // The first two connections get no reply at all; connections() counts them, but count("/f") sees
  // only the served request.
  w->refuse_connections(2);
  EXPECT_EQ(raw_exchange(w->port(), "GET /f HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(raw_exchange(w->port(), "GET /f HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(
      raw_exchange(w->port(), "GET /f HTTP/1.1\r\nConnection: close\r\n\r\n").find("HTTP/1.1 200"),
      0u);
  EXPECT_EQ(w->connections(), 3u);
  EXPECT_EQ(w->count("/f"), 1u);
}

TEST(World, RedirectChainHasTheGivenNumberOfHops) {
  auto w = World::start();
  w->file("/end", "end");
  // Three hops give four requests: /start, two distinct intermediate paths, then /end.
  w->redirect_chain("/start", 3, "/end");
  ASSERT_EQ(net::get_text(*net::make_client({}), w->url("/start")), "end");
  const auto seen = w->requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.front().path, "/start");
  EXPECT_EQ(seen.back().path, "/end");
  EXPECT_NE(seen[1].path, seen[2].path);
}

// Stopping the world must not wait for a client that keeps a stalled answer open.
TEST(World, StopsWhileAnAnswerStalls) {
  auto w = World::start();
  Reply r = text_reply(200, std::string(1000, 'x'));
  // The reply stops after 10 of its 1000 body bytes; the /silent reply sends no head at all.
  r.stall_after = 10;
  w->script("/stall", {r});
  Reply silent;
  silent.stall_before_head = true;
  w->script("/silent", {silent});
  std::vector<std::thread> clients;
  std::vector<std::string> outcomes(2);
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back([&, i, url = w->url(i == 0 ? "/stall" : "/silent")] {
      auto client = net::make_client({});  // the full 60 s read time-out
      auto got = net::send_once(*client, get(url));
      outcomes[i] = got ? got->body_error.value_or("complete") : got.error();
    });
  }
  while (w->count("/stall") + w->count("/silent") < 2) std::this_thread::yield();
  // Destroying the server must return without waiting on the stalled clients; otherwise the joins
  // would wait out the 60 s time-out.
  w.reset();
  for (auto& c : clients) c.join();
  EXPECT_NE(outcomes[0], "complete");
  EXPECT_FALSE(outcomes[1].empty());
}

TEST(World, ServesAFolderAsStaticFiles) {
  auto w = World::start();
  const std::filesystem::path folder = std::filesystem::path(CORVIND_FIXTURES) / "mojang";
  ASSERT_TRUE(w->serve_directory("/mojang-meta", folder));
  const auto disk = read_file(folder / "versions" / "1.20.1.json");
  ASSERT_TRUE(disk) << disk.error();
  auto got = net::get_bytes(*net::make_client({}), w->url("/mojang-meta/versions/1.20.1.json"),
                            net::kTextLimit);
  ASSERT_TRUE(got) << got.error();
  // Comparing SHA-1 digests checks that the served bytes match the file on disk.
  EXPECT_EQ(net::hex_digest(net::HashKind::Sha1, *got),
            net::hex_digest(net::HashKind::Sha1, *disk));
  EXPECT_FALSE(w->serve_directory("/x", folder / "no-such-folder"));
}

TEST(World, EndpointsFileNamesEveryServiceOfThisWorld) {
  auto w = World::start();
  const Endpoints e = w->endpoints();
  // Converting to JSON and back, with empty Endpoints as the base, must give an identical value.
  auto read_back = endpoints_from_json(endpoints_json(e), Endpoints{});
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(*read_back, e);

  const std::string base = w->url();
  EXPECT_EQ(e.version_manifest_host, base + "/mojang-meta");
  EXPECT_EQ(e.fabric_maven, base + "/fabric-maven/");
  EXPECT_EQ(e.asset_service, base);
  EXPECT_EQ(e.events_service, base + "/events");
  // Identifiers that are not addresses keep their built-in values.
  const Endpoints d = default_endpoints();
  EXPECT_EQ(e.site_name, d.site_name);
  EXPECT_EQ(e.xbox_relying_party, d.xbox_relying_party);
  EXPECT_EQ(e.minecraft_relying_party, d.minecraft_relying_party);
  EXPECT_EQ(e.application_id, d.application_id);
  EXPECT_EQ(e.game_website, d.game_website);
}

TEST(World, GeneratedBytesDependOnlyOnTheSeed) {
  // Equal size and seed give equal bytes, while another seed gives different bytes; the size is
  // exact, down to zero.
  EXPECT_EQ(*generated_bytes(1001, 5), *generated_bytes(1001, 5));
  EXPECT_NE(*generated_bytes(1001, 5), *generated_bytes(1001, 6));
  EXPECT_EQ(generated_bytes(13, 1)->size(), 13u);
  EXPECT_EQ(generated_bytes(0, 1)->size(), 0u);
}

}  // namespace
}  // namespace corvind::world
