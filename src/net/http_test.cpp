/*
 * Tests the blocking HTTP operations against a local World server, which serves files, scripted
 * replies, resets, stalls, redirects and gzip bodies, and counts requests and connections. Most
 * tests make their client through test_client, whose sleep records each retry wait in a Recorder
 * instead of sleeping. The recorded waits therefore show how many sends a GET made: {500ms,
 * 1000ms} means three sends. The kGets and kPosts tables run the same checks over every GET and
 * POST operation. Tests that need no leftover pooled connections or scripted replies start a fresh
 * World.
 */
#include "net/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "core/text.h"
#include "net/digest.h"
#include "platform/platform.h"
#include "world/world.h"

namespace corvind::net {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using world::Reply;
using world::World;
using Waits = std::vector<std::chrono::milliseconds>;

// Waits between retries are recorded, never slept.
struct Recorder {
  // The lock is needed because the client may call sleep from several threads at once, as in
  // ManyThreadsShareOneClient.
  std::mutex lock;
  Waits waits;
  // Returns a copy taken under the lock, so a test can compare it while other threads still record
  // waits.
  Waits taken() {
    std::lock_guard<std::mutex> hold(lock);
    return waits;
  }
};

// The sleep captures rec by reference, so the Recorder must outlive the client and every operation
// run on it.
std::shared_ptr<Client> test_client(Recorder& rec, std::chrono::seconds read_timeout = 60s) {
  ClientSettings s;
  s.read_timeout = read_timeout;
  // Each wait is pushed instead of slept, so retry tests take no real time.
  s.sleep = [&rec](std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> hold(rec.lock);
    rec.waits.push_back(d);
  };
  return make_client(std::move(s));
}

// A loopback port with nothing listening: connecting to it is refused.
int dead_port() {
  // The port is only assumed unused, so a connection to it is expected to be refused.
  return world::unused_port();
}

// A parser's text that ends with the position of the fault: " at line N column M".
bool ends_with_position(const std::string& text) {
  auto digits_before = [&](std::size_t end, std::size_t& start) {
    start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return start < end;
  };
  std::size_t column_start, line_start;
  // The text must end in digits: the column number.
  if (!digits_before(text.size(), column_start)) return false;
  const std::string column = " column ";
  if (column_start < column.size() ||
      text.compare(column_start - column.size(), column.size(), column) != 0)
    return false;
  // Digits must also stand just before " column ": the line number.
  if (!digits_before(column_start - column.size(), line_start)) return false;
  const std::string line = " at line ";
  // Requiring line_start to be greater than the length of " at line " means at least one character
  // of description comes before the position.
  return line_start > line.size() && text.compare(line_start - line.size(), line.size(), line) == 0;
}

Reply body_reply(std::string body) {
  return world::text_reply(200, std::move(body), "application/json");
}

// The three GET operations, with fetch_json's value shown as compact text.
struct GetOp {
  const char* name;
  std::function<Result<std::string>(Client&, const std::string&)> run;
};
// Each GET operation is wrapped to return a string, so one test body compares all three. get_bytes
// uses the 16 MiB picture limit, and fetch_json's value is turned back into compact text.
const GetOp kGets[] = {
    {"get_text", [](Client& c, const std::string& u) { return get_text(c, u); }},
    {"get_bytes", [](Client& c, const std::string& u) { return get_bytes(c, u, kPictureLimit); }},
    {"fetch_json",
     [](Client& c, const std::string& u) -> Result<std::string> {
       auto v = fetch_json(c, u);
       if (!v) return fail(v.error());
       return compact_json(*v);
     }},
};

struct PostOp {
  const char* name;
  std::function<Result<Json>(Client&, const std::string&)> run;
};
// Both POST operations send a small fixed body; the tests only look at the answers and at how
// often a send reached the server.
const PostOp kPosts[] = {
    {"post_form",
     [](Client& c, const std::string& u) {
       return post_form(c, u, {{"a", "b"}});
     }},
    {"post_json",
     [](Client& c, const std::string& u) {
       return post_json(c, u, Json{{"a", "b"}});
     }},
};

class HttpTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE here stops the test before its body runs if the local server could not start.
  void SetUp() override {
    world = World::start();
    ASSERT_TRUE(world);
  }
  std::unique_ptr<World> world;
  Recorder rec;
};

// Eight threads ask for the shared client at once. Every pointer must be the same, so it is
// created only once even under a race on first use.
TEST(SharedClient, IsOneInstanceWithTheFixedSettings) {
  Client* seen[8];
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &shared_client(); });
  for (auto& t : threads) t.join();
  for (Client* c : seen) EXPECT_EQ(c, seen[0]);

  const ClientSettings& s = client_settings(shared_client());
  EXPECT_EQ(s.connect_timeout, 15s);
  EXPECT_EQ(s.read_timeout, 60s);
  EXPECT_EQ(s.max_redirects, 5);
  EXPECT_EQ(s.max_idle_total, 100u);
  EXPECT_EQ(s.max_idle_per_host, 1u);
  EXPECT_EQ(s.retry_waits, (Waits{500ms, 1000ms}));
  // An empty sleep means the shared client really sleeps between retries, through
  // std::this_thread::sleep_for.
  EXPECT_FALSE(s.sleep);
}

TEST_F(HttpTest, RequestsCarryTheFixedHeadersAndBodies) {
  world->file("/doc", "{}");
  world->route("POST", "/form", [](const world::Request&) { return body_reply("{}"); });
  world->route("POST", "/json", [](const world::Request&) { return body_reply("{}"); });
  auto client = test_client(rec);
  ASSERT_TRUE(get_text(*client, world->url("/doc")));
  // The form pairs have a space, '&', '=', a non-ASCII letter and the marks that form_encode
  // leaves or escapes; the expected wire text is checked below.
  ASSERT_TRUE(post_form(*client, world->url("/form"), {{"grant type", "a&b=c"}, {"x", "ñ*-._~"}}));
  ASSERT_TRUE(
      post_json(*client, world->url("/json"), Json::parse(R"({"b":1,"a":[true,null,"é"]})")));

  const auto seen = world->requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.header("user-agent"), "CorvindLauncher/0.0.4") << r.path;
    EXPECT_THAT(r.header("accept-encoding").value_or(""), HasSubstr("gzip")) << r.path;
    EXPECT_FALSE(r.header("expect")) << r.path;
  }
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("accept"), "*/*");

  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].header("accept"), "*/*");
  // A space becomes '+'. '&' becomes %26 and '=' becomes %3D. ñ is its two UTF-8 bytes, %C3%B1.
  // '*', '-', '.' and '_' stay as they are, while '~' becomes %7E.
  EXPECT_EQ(seen[1].body, "grant+type=a%26b%3Dc&x=%C3%B1*-._%7E");

  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].header("content-type"), "application/json");
  EXPECT_EQ(seen[2].header("accept"), "application/json");
  // compact_json orders members by key, so "b" sent first comes out after "a", while array order
  // and the UTF-8 "é" are kept.
  EXPECT_EQ(seen[2].body, R"({"a":[true,null,"é"],"b":1})");
}

// The same gzip body goes to all three GET operations. The one-member object compacts to exactly
// its wire text, so fetch_json's result compares equal too.
TEST_F(HttpTest, GzipAnswersAreDecoded) {
  Reply r = body_reply(R"({"k":"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv"})");
  r.gzip = true;
  world->route("GET", "/z", [r](const world::Request&) { return r; });
  auto client = test_client(rec);
  for (const auto& op : kGets) {
    auto got = op.run(*client, world->url("/z"));
    ASSERT_TRUE(got) << op.name << ": " << got.error();
    EXPECT_EQ(*got, r.body) << op.name;
  }
}

// Sizes count decoded bytes: a gzip body small on the wire is still over the limit.
TEST_F(HttpTest, TextLimitIsTenMebibytesOfDecodedBody) {
  // There are three cases: exactly kTextLimit fits; one byte more fails whether it is sent plain
  // or gzip. The gzip case shows the limit counts decoded bytes, not wire bytes.
  struct Case {
    std::size_t size;
    bool gzip;
    bool fits;
  } cases[] = {
      {kTextLimit, false, true}, {kTextLimit + 1, false, false}, {kTextLimit + 1, true, false}};
  auto client = test_client(rec);
  for (const auto& c : cases) {
    const auto body = std::make_shared<const std::string>(c.size, 'a');
    world->route("GET", "/big", [body, gzip = c.gzip](const world::Request&) {
      Reply r = body_reply("");
      r.shared_body = body;
      r.gzip = gzip;
      return r;
    });
    const std::string label = format("size {} gzip {}", c.size, c.gzip);
    auto text = get_text(*client, world->url("/big"));
    if (c.fits) {
      ASSERT_TRUE(text) << label << ": " << text.error();
      EXPECT_EQ(text->size(), c.size) << label;
    } else {
      ASSERT_FALSE(text) << label;
      EXPECT_THAT(text.error(), StartsWith("response too big")) << label;
    }
    // Bytes have a bound of their own.
    auto bytes = get_bytes(*client, world->url("/big"), kPictureLimit);
    ASSERT_TRUE(bytes) << label << ": " << bytes.error();
    EXPECT_EQ(bytes->size(), c.size) << label;
  }
  // A body over the limit is final, never retried, so no wait may be recorded.
  EXPECT_TRUE(rec.taken().empty());
}

// Every body held in memory ends at its bound: an announced length over it
// before any byte is read (the world sends one byte and closes, so reading on
// would end in another error), and an answer that announces none once it has
// passed the bound (the world stops 1 MiB later, so memory stays bounded
// whatever the client does).
TEST_F(HttpTest, EveryBodyHeldInMemoryEndsAtItsBound) {
  struct Op {
    const char* name;
    std::size_t bound;
    // Each entry reduces its operation to an error text, empty on success, so one check covers
    // plain results and send_once's Answer.
    std::function<std::string(Client&, const std::string&)> error;  // empty on success
  };
  auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
  // For send_once the over-limit text arrives in Answer::body_error, since a status was already
  // there. A failed Result would carry it in error() instead.
  auto body_error = [](const Result<Answer>& a) {
    return !a ? a.error() : a->body_error.value_or("");
  };
  const Op ops[] = {
      {"get_text", kTextLimit,
       [&](Client& c, const std::string& u) { return error_of(get_text(c, u)); }},
      {"fetch_json", kTextLimit,
       [&](Client& c, const std::string& u) { return error_of(fetch_json(c, u)); }},
      {"get_bytes", kPictureLimit,
       [&](Client& c, const std::string& u) { return error_of(get_bytes(c, u, kPictureLimit)); }},
      {"post_form", kTextLimit,
       [&](Client& c, const std::string& u) {
         return error_of(post_form(c, u, {{"a", "b"}}));
       }},
      {"post_json", kTextLimit,
       [&](Client& c, const std::string& u) { return error_of(post_json(c, u, Json::object())); }},
      {"send_once", kTextLimit,
       [&](Client& c, const std::string& u) {
         Request r;
         r.url = u;
         return body_error(send_once(c, r));
       }},
  };
  auto client = test_client(rec);
  for (const Op& op : ops) {
    Reply announced = body_reply("{");
    // The announced length is one over the bound, but only "{" is sent before the close. The
    // operation must fail on the header, not on a short body.
    announced.headers = {{"Content-Length", std::to_string(op.bound + 1)}, {"Connection", "close"}};
    Reply endless = body_reply("");
    // This answer has no announced length and runs 1 MiB past the bound, so the size check while
    // reading must stop it.
    endless.chunked_filler = op.bound + (1u << 20);
    Reply zipped = body_reply(std::string(op.bound + 1, ' '));
    zipped.gzip = true;  // small on the wire, over the bound decoded
    const std::pair<const char*, Reply> cases[] = {
        {"announced", announced}, {"unannounced", endless}, {"gzip", zipped}};
    for (const auto& [label, reply] : cases) {
      // The route matches any method, so the POST operations and the GET operations reach the same
      // over-bound reply.
      world->route("*", "/over", [reply](const world::Request&) { return reply; });
      const std::string error = op.error(*client, world->url("/over"));
      EXPECT_THAT(error, HasSubstr(format("response too big: the body from url ({}) is larger "
                                          "than {} bytes",
                                          world->url("/over"), op.bound)))
          << op.name << " " << label;
    }
  }
  // Exactly the bound, unannounced, still fits.
  Reply full = body_reply("");
  // The filler is exactly kPictureLimit. Bound::take fails only when the new bytes exceed the
  // limit minus what was received, so received == limit still passes.
  full.chunked_filler = kPictureLimit;
  world->route("GET", "/full", [full](const world::Request&) { return full; });
  auto bytes = get_bytes(*client, world->url("/full"), kPictureLimit);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes->size(), kPictureLimit);
  EXPECT_TRUE(rec.taken().empty());
}

TEST_F(HttpTest, TextReplacesInvalidUtf8AndBytesKeepIt) {
  // The invalid sequences are: a lone \xff; \xc3 followed by '(' instead of a continuation byte;
  // and \xe2\x82 cut off at the end. get_text replaces each with one U+FFFD, as the expected text
  // shows.
  const std::string raw =
      "a\xff"
      "b\xc3(\xe2\x82";
  world->file("/t", raw);
  auto client = test_client(rec);
  EXPECT_EQ(get_text(*client, world->url("/t")),
            "a\uFFFD"
            "b\uFFFD(\uFFFD");
  // get_bytes returns the body untouched, invalid UTF-8 included.
  EXPECT_EQ(get_bytes(*client, world->url("/t"), kPictureLimit), raw);
}

TEST_F(HttpTest, GetBytesKeepsLargeBodiesWhole) {
  // The body is 40 MiB, under the 64 MiB limit passed here. Comparing SHA-256 digests checks every
  // byte without printing a 40 MiB mismatch.
  const auto big = world::generated_bytes(40u << 20, 7);
  world->file("/big.jar", big);
  auto client = test_client(rec);
  auto got = get_bytes(*client, world->url("/big.jar"), 64u << 20);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(hex_digest(HashKind::Sha256, *got), hex_digest(HashKind::Sha256, *big));
}

// An error status is final at once and shows its body as text, or nothing when
// the body cannot be read or is over the text limit.
TEST_F(HttpTest, ErrorStatusIsNotRetriedAndShowsItsBody) {
  struct Case {
    const char* name;
    Reply reply;
    std::string text;
  };
  // The 404 body is over the text limit, so it is dropped and the text ends after "HTTP 404: ".
  Reply oversized = world::text_reply(404, "");
  oversized.shared_body = std::make_shared<const std::string>(kTextLimit + 1, 'x');
  Reply cut = world::text_reply(404, std::string(1000, 'x'));
  // The connection is reset 10 bytes into the error body. The exchange fails, so no body text is
  // shown.
  cut.reset_after = 10;
  Reply zipped = world::text_reply(410, "gone for good");
  zipped.gzip = true;
  const Case cases[] = {
      {"503", world::text_reply(503, "busy"), "HTTP 503: busy"},
      {"404", world::text_reply(404, "Not Found"), "HTTP 404: Not Found"},
      {"404 over 10 MiB", oversized, "HTTP 404: "},
      {"404 cut short", cut, "HTTP 404: "},
      {"500 invalid UTF-8", world::text_reply(500, "bad\xff"), "HTTP 500: bad\uFFFD"},
      {"410 gzip", zipped, "HTTP 410: gone for good"},
  };
  auto client = test_client(rec);
  for (const auto& c : cases) {
    for (const auto& op : kGets) {
      world->clear_requests();
      // The error reply is queued before a 200. A count of 1 proves there was no second send. The
      // run that follows gets the 200, which proves the queue was not consumed by a retry.
      world->script("/e", {c.reply, body_reply("{}")});
      auto got = op.run(*client, world->url("/e"));
      ASSERT_FALSE(got) << c.name << " " << op.name;
      EXPECT_EQ(got.error(), c.text) << c.name << " " << op.name;
      EXPECT_EQ(world->count("/e"), 1u) << c.name << " " << op.name;
      ASSERT_TRUE(op.run(*client, world->url("/e")));  // the queued 200 follows
    }
  }
  EXPECT_TRUE(rec.taken().empty());
}

TEST_F(HttpTest, TransportFailuresAreSentThreeTimesWithWaitsBetween) {
  struct Case {
    const char* name;
    // setup prepares the world for the case and returns the address to request.
    std::function<std::string()> setup;  // returns the address
    std::string counted;                 // a path whose sends the world counts, if any
  };
  const Case cases[] = {
      {"refused connection", [&] { return format("http://127.0.0.1:{}/x", dead_port()); }, ""},
      {"reset at once",
       [&] {
         // The next three connections are reset at once, so every send of the GET fails before a
         // status.
         world->refuse_connections(3);
         return world->url("/x");
       },
       ""},
      {"reset before the status",
       [&] {
         Reply r;
         r.reset_before_head = true;
         world->script("/x", {r, r, r});
         return world->url("/x");
       },
       "/x"},
      {"six redirects",
       [&] {
         // Six redirects exceed max_redirects of 5. This counts as a failure before a status, so
         // it is sent three times, as count("/six") checks.
         world->redirect_chain("/six", 6, "/target");
         world->file("/target", "{}");
         return world->url("/six");
       },
       "/six"},
      {"malformed address", [] { return std::string("http://[127.0.0.1/x"); }, ""},
      {"unsupported scheme", [] { return std::string("ftp://127.0.0.1/x"); }, ""},
      {"TLS to a plain server", [&] { return format("https://127.0.0.1:{}/x", world->port()); },
       ""},
  };
  for (const auto& c : cases) {
    for (const auto& op : kGets) {
      Recorder r;
      auto client = test_client(r);
      world->clear_requests();
      // The connection count is taken before setup, so the "reset at once" case can check that
      // exactly three connections were made.
      const std::size_t before = world->connections();
      const std::string url = c.setup();
      auto got = op.run(*client, url);
      ASSERT_FALSE(got) << c.name << " " << op.name;
      EXPECT_FALSE(got.error().empty());
      // Failures before a status never take the "HTTP {}: {}" form, which belongs to error
      // statuses.
      EXPECT_THAT(got.error(), Not(StartsWith("HTTP "))) << c.name;
      EXPECT_EQ(r.taken(), (Waits{500ms, 1000ms})) << c.name << " " << op.name;
      if (!c.counted.empty()) {
        EXPECT_EQ(world->count(c.counted), 3u) << c.name << " " << op.name;
      }
      if (std::string(c.name) == "reset at once") {
        EXPECT_EQ(world->connections() - before, 3u);
      }
    }
  }
}

TEST_F(HttpTest, TransportFailuresThenAnAnswerGiveTheBody) {
  world->file("/ok", R"({"v":1})");
  for (const auto& op : kGets) {
    Recorder r;
    auto client = test_client(r);
    // The first two connections are refused and the third succeeds, so both waits are recorded and
    // the body still arrives.
    world->refuse_connections(2);
    EXPECT_EQ(op.run(*client, world->url("/ok")), R"({"v":1})") << op.name;
    EXPECT_EQ(r.taken(), (Waits{500ms, 1000ms})) << op.name;
  }
}

// A server may close a kept-alive connection once it has read the next request
// on it (and may have acted on it). Whatever the client library would do about
// that underneath, a GET reaches the server at most three times in all and a
// POST exactly once.
TEST_F(HttpTest, ClosedReusedConnectionSendsNoMoreThanThePolicyAllows) {
  struct Fault {
    const char* name;
    Reply reply;
  };
  Reply reset, closed;
  reset.reset_before_head = true;
  closed.close_before_head = true;
  const Fault faults[] = {{"reset", reset}, {"orderly close", closed}};
  for (const auto& f : faults) {
    for (const auto& op : kGets) {
      SCOPED_TRACE(std::string(f.name) + " " + op.name);
      Recorder r;
      auto client = test_client(r);
      world->file("/warm", "{}");
      // This request leaves a pooled connection, so the next request may go out on a connection
      // the server then drops.
      ASSERT_TRUE(get_text(*client, world->url("/warm")));  // leaves a pooled connection
      world->clear_requests();
      // Three faults are queued ahead of a 200. If the GET reached the server a fourth time, it
      // would get the 200 and succeed.
      world->script("/x", {f.reply, f.reply, f.reply, body_reply("{}")});
      auto got = op.run(*client, world->url("/x"));
      EXPECT_FALSE(got) << "a fourth send reached the server";
      EXPECT_EQ(world->count("/x"), 3u);
      EXPECT_EQ(r.taken(), (Waits{500ms, 1000ms}));
      // A new World drops the pooled connection and any queued replies before the next operation.
      world = World::start();
    }
    for (const auto& op : kPosts) {
      SCOPED_TRACE(std::string(f.name) + " " + op.name);
      Recorder r;
      auto client = test_client(r);
      world->file("/warm", "{}");
      ASSERT_TRUE(get_text(*client, world->url("/warm")));
      world->clear_requests();
      // A POST is sent once. The queued 200 must stay unread, and the error names the URL in the
      // client's "error sending request" form.
      world->script("/p", {f.reply, body_reply("{}")});
      auto got = op.run(*client, world->url("/p"));
      ASSERT_FALSE(got) << "sent a second time";
      EXPECT_THAT(got.error(), StartsWith("error sending request for url (" + world->url("/p")));
      EXPECT_EQ(world->count("/p"), 1u);
      EXPECT_TRUE(r.taken().empty());
      world = World::start();
    }
  }
}

// A POST never rides a connection that may have gone stale while idle; the
// connection it opens serves the GETs after it.
TEST_F(HttpTest, PostsOpenAFreshConnectionThatLaterGetsReuse) {
  world->file("/doc", "{}");
  world->route("POST", "/form", [](const world::Request&) { return body_reply("{}"); });
  auto client = test_client(rec);
  ASSERT_TRUE(get_text(*client, world->url("/doc")));
  ASSERT_TRUE(post_form(*client, world->url("/form"), {}));
  // The first GET opened one connection. The POST, which does not reuse an idle connection, opened
  // a second.
  EXPECT_EQ(world->connections(), 2u);
  ASSERT_TRUE(get_text(*client, world->url("/doc")));
  ASSERT_TRUE(get_text(*client, world->url("/doc")));
  // The two later GETs reuse the POST's connection, so the count stays at 2.
  EXPECT_EQ(world->connections(), 2u);
}

// A server silent before the status is a read time-out of the head: retried.
TEST_F(HttpTest, SilenceBeforeTheStatusIsRetried) {
  // The head never arrives, so with the 1-second read time-out the first send fails before a
  // status. It is retried once, after the 500 ms wait.
  Reply silent;
  silent.stall_before_head = true;
  world->script("/slow", {silent, body_reply("late")});
  auto client = test_client(rec, 1s);
  EXPECT_EQ(get_text(*client, world->url("/slow")), "late");
  EXPECT_EQ(rec.taken(), (Waits{500ms}));
  EXPECT_EQ(world->count("/slow"), 2u);
}

// Once the status is there, a failure while reading the body is final.
TEST_F(HttpTest, BodyFailuresAreNotRetried) {
  struct Case {
    const char* name;
    Reply reply;
  };
  // There are two kinds of cut: a reset after 1000 bytes of body, and a stall after 1000 bytes
  // that outlasts the client's 1-second read time-out.
  Reply reset = body_reply(std::string(100000, 'x'));
  reset.reset_after = 1000;
  Reply stall = body_reply(std::string(100000, 'x'));
  stall.stall_after = 1000;
  // gzip bodies whose length is right but whose data is not.
  const std::string zipped = world::gzip_encode(std::string(100000, 'x') + "end");
  auto gzip_reply = [](std::string wire) {
    Reply r = body_reply(std::move(wire));
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
  };
  const Case cases[] = {
      {"reset", reset},
      {"stall", stall},
      {"gzip cut short", gzip_reply(zipped.substr(0, zipped.size() / 2))},
      {"gzip without its trailer", gzip_reply(zipped.substr(0, zipped.size() - 8))},
      {"gzip with a wrong checksum",
       gzip_reply(zipped.substr(0, zipped.size() - 8) + std::string(8, '\0'))},
      {"not gzip at all", gzip_reply("plain text")},
  };
  auto client = test_client(rec, 1s);
  for (const auto& c : cases) {
    for (const auto& op : kGets) {
      world->clear_requests();
      world->script("/b", {c.reply, body_reply("{}")});
      auto got = op.run(*client, world->url("/b"));
      ASSERT_FALSE(got) << c.name << " " << op.name;
      // Each body failure's text names the requested URL.
      EXPECT_THAT(got.error(), HasSubstr(world->url("/b"))) << c.name << " " << op.name;
      EXPECT_EQ(world->count("/b"), 1u) << c.name << " " << op.name;
      // After a body failure the same client must still succeed on the queued 200.
      ASSERT_TRUE(op.run(*client, world->url("/b")));  // the queued 200, on a client still usable
    }
  }
  EXPECT_TRUE(rec.taken().empty());
}

TEST_F(HttpTest, FetchJsonNamesTheAddressAndThePosition) {
  world->file("/trailing-comma", "{\n  \"a\": 1,\n}");
  world->file("/trailing-text", "[1] x");
  // The length 17 keeps the NUL and the second object in the body. Without it the literal would
  // end at the NUL.
  world->file("/trailing-nul", std::string("{\"a\": 1}\0{\"a\": 2}", 17));
  // 2e400 is beyond the range of a double, so parsing fails rather than giving infinity.
  world->file("/overflow", "{\"a\": [1, 2e400]}");
  world->file("/padded", " \n\t{\"b\": [1, 2.5, -3], \"a\": \"x\", \"a\": \"last\"} \r\n");
  auto client = test_client(rec);
  for (const char* path : {"/trailing-comma", "/trailing-text", "/trailing-nul", "/overflow"}) {
    const std::string url = world->url(path);
    auto got = fetch_json(*client, url);
    ASSERT_FALSE(got) << path;
    const auto text = get_text(*client, url);
    // fetch_json's error is the URL, ": ", then parse_json's own description of the same text.
    EXPECT_EQ(got.error(), url + ": " + parse_json(*text).error()) << path;
    EXPECT_TRUE(ends_with_position(got.error())) << got.error();
  }
  auto value = fetch_json(*client, world->url("/padded"));
  ASSERT_TRUE(value) << value.error();
  // The padding around the value is accepted. The repeated key "a" keeps its last value, and
  // members come out sorted by key.
  EXPECT_EQ(compact_json(*value), R"({"a":"last","b":[1,2.5,-3]})");
}

TEST_F(HttpTest, PostReadsTheBodyOfEveryStatusAsJson) {
  world->route("POST", "/token", [](const world::Request&) {
    return world::json_reply(400, R"({"error":"authorization_pending"})");
  });
  world->route("POST", "/login", [](const world::Request&) {
    return world::json_reply(200, R"({"access_token":"t","expires_in":86400})");
  });
  world->route("POST", "/denied",
               [](const world::Request&) { return world::text_reply(401, "Unauthorized"); });
  Reply huge = world::text_reply(403, "");
  huge.shared_body = std::make_shared<const std::string>(kTextLimit + 1, 'x');
  world->route("POST", "/huge", [huge](const world::Request&) { return huge; });
  world->route("POST", "/not-json",
               [](const world::Request&) { return world::text_reply(200, "{} trailing"); });
  auto client = test_client(rec);

  // post_form reads a 400 body as JSON, as an OAuth error object would be.
  EXPECT_EQ(post_form(*client, world->url("/token"), {}),
            Json({{"error", "authorization_pending"}}));
  EXPECT_EQ(post_json(*client, world->url("/login"), Json::object()),
            Json({{"access_token", "t"}, {"expires_in", 86400}}));
  // post_json turns an error status into "{status} {body}".
  EXPECT_EQ(post_json(*client, world->url("/denied"), Json::object()), fail("401 Unauthorized"));
  // The 403 body is over the text limit, so read_answer sets body_error and post_json leaves the
  // body text empty.
  EXPECT_EQ(post_json(*client, world->url("/huge"), Json::object()), fail("403 "));
  // post_form does not look at the status: the 401 text body fails as JSON.
  EXPECT_EQ(post_form(*client, world->url("/denied"), {}),
            fail("Failed to read JSON: " + parse_json("Unauthorized").error()));
  for (const auto& op : kPosts)
    EXPECT_EQ(op.run(*client, world->url("/not-json")),
              fail("Failed to read JSON: " + parse_json("{} trailing").error()))
        << op.name;
  EXPECT_TRUE(rec.taken().empty());
}

// POST is sent once whatever fails; body failures read as JSON failures,
// except a read time-out, which keeps its own description.
TEST_F(HttpTest, PostFailuresAreReturnedAtOnce) {
  struct Case {
    const char* name;
    std::function<std::string()> setup;
    std::string counted;
    // An empty prefix means a transport failure or a read time-out. Its text must name the URL and
    // must not read as a JSON failure.
    const char* prefix;  // the text starts with this ("" for a transport failure)
  };
  const Case cases[] = {
      {"refused connection", [&] { return format("http://127.0.0.1:{}/p", dead_port()); }, "", ""},
      {"reset at once",
       [&] {
         world->refuse_connections(1);
         return world->url("/p");
       },
       "/p", ""},
      {"six redirects",
       [&] {
         world->redirect_chain("/p", 6, "/target");
         return world->url("/p");
       },
       "/p", ""},
      {"reset mid-body",
       [&] {
         Reply r =
             body_reply(R"({"access_token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})");
         r.reset_after = 10;
         world->script("/p", {r});
         return world->url("/p");
       },
       "/p", "Failed to read JSON: "},
      {"stall mid-body",
       [&] {
         Reply r =
             body_reply(R"({"access_token":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})");
         r.stall_after = 10;
         world->script("/p", {r});
         return world->url("/p");
       },
       "/p", ""},
  };
  for (const auto& c : cases) {
    for (const auto& op : kPosts) {
      // Each case and operation gets a new World, so refusals, redirect chains and scripts from
      // earlier runs do not carry over.
      auto fresh = World::start();
      world = std::move(fresh);
      Recorder r;
      auto client = test_client(r, 1s);
      auto got = op.run(*client, c.setup());
      ASSERT_FALSE(got) << c.name << " " << op.name;
      EXPECT_TRUE(r.taken().empty()) << c.name << " " << op.name;
      if (!c.counted.empty()) {
        // At most one send may reach the server. A reset connection may never have delivered the
        // request, so zero is allowed too.
        EXPECT_LE(world->count(c.counted), 1u) << c.name << " " << op.name;
      }
      if (*c.prefix) {
        EXPECT_THAT(got.error(), StartsWith(c.prefix)) << c.name << " " << op.name;
        // The prefix must be followed by the body failure's own description.
        EXPECT_GT(got.error().size(), std::string_view(c.prefix).size());
      } else {
        EXPECT_THAT(got.error(), Not(StartsWith("Failed to read JSON")))
            << c.name << " " << op.name;
        EXPECT_THAT(got.error(), HasSubstr("url (")) << c.name << " " << op.name;
      }
    }
  }
}

TEST_F(HttpTest, RedirectsAreFollowedUpToFive) {
  // Five redirects are exactly max_redirects, so the chain is followed and the target is read
  // once.
  world->redirect_chain("/five", 5, "/doc");
  world->file("/doc", "here");
  auto client = test_client(rec);
  EXPECT_EQ(get_text(*client, world->url("/five")), "here");
  EXPECT_EQ(world->count("/doc"), 1u);
}

// A token given to one address must not travel to wherever it redirects,
// on the same host (where curl itself would keep it) or another.
TEST_F(HttpTest, AuthorizationIsNotCarriedOverARedirect) {
  // The second World listens on another port, so the "/away" redirect leaves the first server.
  auto other = World::start();
  other->file("/profile", "{}");
  world->route("GET", "/same",
               [](const world::Request&) { return world::redirect_reply("/profile"); });
  world->file("/profile", "{}");
  world->route("GET", "/away", [&](const world::Request&) {
    return world::redirect_reply(other->url("/profile"), 307);
  });
  auto client = test_client(rec);
  for (const char* path : {"/same", "/away"}) {
    Request r;
    r.url = world->url(path);
    r.headers = {{"Authorization", "Bearer secret-token"}};
    auto answer = send_once(*client, r);
    ASSERT_TRUE(answer) << path << ": " << answer.error();
    EXPECT_EQ(answer->status, 200) << path;
  }
  auto first = world->requests();
  // The three requests are /same, /profile and /away. Only the first, sent to the address the
  // token was given for, carries Authorization.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].header("authorization"), "Bearer secret-token");
  EXPECT_EQ(first[1].path, "/profile");
  EXPECT_FALSE(first[1].header("authorization"));
  ASSERT_EQ(other->requests().size(), 1u);
  EXPECT_FALSE(other->requests()[0].header("authorization"));
}

// A 303 turns the POST into a GET without a body. A 307 keeps the method and the body.
TEST_F(HttpTest, RedirectedPostKeepsOrDropsItsBodyByStatus) {
  world->route("POST", "/303",
               [](const world::Request&) { return world::redirect_reply("/end", 303); });
  world->route("POST", "/307",
               [](const world::Request&) { return world::redirect_reply("/end", 307); });
  world->route("*", "/end",
               [](const world::Request& r) { return body_reply(R"({"m":")" + r.method + "\"}"); });
  auto client = test_client(rec);
  EXPECT_EQ(post_json(*client, world->url("/303"), Json{{"k", 1}}), Json({{"m", "GET"}}));
  EXPECT_EQ(post_json(*client, world->url("/307"), Json{{"k", 1}}), Json({{"m", "POST"}}));
  const auto seen = world->requests();
  // The four requests are /303, its /end, /307 and its /end. The first /end has an empty body and
  // the second has the JSON.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].body, "");
  EXPECT_EQ(seen[3].body, R"({"k":1})");
}

TEST_F(HttpTest, SendOnceKeepsBodyFailuresApartFromTransportFailures) {
  Reply cut = body_reply(std::string(5000, 'x'));
  cut.reset_after = 100;
  world->script("/cut", {cut});
  world->route("GET", "/missing",
               [](const world::Request&) { return world::text_reply(404, "nope"); });
  world->file("/long", std::string(2000, 'y'));
  auto client = test_client(rec);
  auto url = [&](const char* p) {
    Request r;
    r.url = world->url(p);
    return r;
  };

  // send_once returns a 404 as an answer, with its body read, not as a failure.
  auto missing = send_once(*client, url("/missing"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "nope");
  EXPECT_FALSE(missing->body_error);

  // The reset comes after the status, so the Result succeeds. body_error holds the failure and the
  // body is left empty.
  auto cut_answer = send_once(*client, url("/cut"));
  ASSERT_TRUE(cut_answer);
  EXPECT_EQ(cut_answer->status, 200);
  ASSERT_TRUE(cut_answer->body_error);
  EXPECT_TRUE(cut_answer->body.empty());
  EXPECT_FALSE(cut_answer->body_timed_out);
  // answer_json reports a body failure that is not a time-out as "Failed to read JSON: " followed
  // by its description.
  EXPECT_EQ(answer_json(*cut_answer), fail("Failed to read JSON: " + *cut_answer->body_error));

  // The 2000-byte body is over the 1000-byte limit. The status is already there, so the overflow
  // comes back in body_error.
  auto capped = send_once(*client, url("/long"), 1000);
  ASSERT_TRUE(capped);
  ASSERT_TRUE(capped->body_error);
  EXPECT_THAT(*capped->body_error, StartsWith("response too big"));

  Request refused;
  refused.url = format("http://127.0.0.1:{}/", dead_port());
  // A refused connection has no status, so send_once fails as a whole.
  EXPECT_FALSE(send_once(*client, refused));
  EXPECT_TRUE(rec.taken().empty());
}

// A header value with a line break would write a header (or a request) of
// its own; it is not sent, and the text does not show the value.
TEST_F(HttpTest, HeaderWithALineBreakIsNotSent) {
  world->file("/x", "{}");
  auto client = test_client(rec);
  Request r;
  r.url = world->url("/x");
  // The CR LF inside the value would start an injected header line.
  r.headers = {{"Authorization", "Bearer abc\r\nX-Injected: 1"}};
  auto answer = send_once(*client, r);
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error(), Not(HasSubstr("abc")));
  // send_with_retry refuses the header with the same text and without retrying, since no wait is
  // recorded.
  EXPECT_EQ(send_with_retry(*client, r, nullptr).error(), answer.error());
  EXPECT_TRUE(world->requests().empty());
  EXPECT_TRUE(rec.taken().empty());
}

TEST_F(HttpTest, ProxyVariablesAreIgnored) {
  world->file("/direct", "direct");
  const std::string proxy = format("http://127.0.0.1:{}", dead_port());
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"};
  // Every proxy variable points at a dead port, so the request would fail if any of them were
  // used.
  for (const char* n : names) platform::set_env_var(n, proxy);
  auto client = test_client(rec);
  auto got = get_text(*client, world->url("/direct"));
  // The variables are unset before the check, so a failure does not leave them set for later
  // tests.
  for (const char* n : names) platform::set_env_var(n, std::nullopt);
  EXPECT_EQ(got, "direct");
}

// At most one idle connection per host: after two parallel requests only one
// stays open, so two more parallel requests reuse one and open one.
TEST_F(HttpTest, KeepsOneIdleConnectionPerHost) {
  // Each /pair handler waits until two requests have arrived, so both requests of a round are in
  // flight at once, on two connections.
  auto meet = std::make_shared<std::barrier<>>(2);
  world->route("GET", "/pair", [meet](const world::Request&) {
    meet->arrive_and_wait();
    return body_reply("ok");
  });
  world->file("/one", "1");
  auto client = test_client(rec);

  // Three requests one after another share a single connection.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(get_text(*client, world->url("/one")));
  EXPECT_EQ(world->connections(), 1u);

  for (int round = 0; round < 2; ++round) {
    std::thread a([&] { EXPECT_EQ(get_text(*client, world->url("/pair")), "ok"); });
    std::thread b([&] { EXPECT_EQ(get_text(*client, world->url("/pair")), "ok"); });
    a.join();
    b.join();
  }
  // The count is 1 from /one, then 2 after the first round, where one request reuses the idle
  // connection and one opens a new one. Only one connection is kept idle, so the second round
  // again reuses one and opens one, giving 3.
  EXPECT_EQ(world->connections(), 3u);
}

TEST_F(HttpTest, KeepsNoMoreIdleConnectionsThanTheTotal) {
  auto other = World::start();
  world->file("/a", "a");
  other->file("/b", "b");
  ClientSettings s;
  // With a total of one idle connection, the connection to world stays pooled and each connection
  // to other is closed after use. That gives other two connections and world one.
  s.max_idle_total = 1;
  auto client = make_client(s);
  ASSERT_TRUE(get_text(*client, world->url("/a")));
  ASSERT_TRUE(get_text(*client, other->url("/b")));  // no room left: closed afterwards
  ASSERT_TRUE(get_text(*client, other->url("/b")));
  ASSERT_TRUE(get_text(*client, world->url("/a")));
  EXPECT_EQ(world->connections(), 1u);
  EXPECT_EQ(other->connections(), 2u);
}

TEST_F(HttpTest, ManyThreadsShareOneClient) {
  // Thread t fetches files t, t+4, t+8 and so on, below 64. Most files are therefore fetched by
  // several threads at once; file 12, for example, by threads 0, 4, 8 and 12. Every file also has
  // a different size, 4096 + 997·i bytes.
  constexpr int kThreads = 16, kFiles = 64;
  std::vector<std::string> digests;
  for (int i = 0; i < kFiles; ++i) {
    const auto body = world::generated_bytes(4096 + 997 * i, i);
    world->file(format("/f/{}", i), body);
    digests.push_back(hex_digest(HashKind::Sha1, *body));
  }
  Reply zipped = body_reply(std::string(50000, 'z'));
  zipped.gzip = true;
  world->route("GET", "/zipped", [zipped](const world::Request&) { return zipped; });
  // The first two connections are refused, so some threads retry and record waits on the shared
  // Recorder while others already transfer.
  world->refuse_connections(2);  // a few first connections fail and are retried
  auto client = test_client(rec);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kFiles; i += 4) {
        auto got = get_bytes(*client, world->url(format("/f/{}", i)), kPictureLimit);
        // bad is atomic because all sixteen threads count into it.
        if (!got || hex_digest(HashKind::Sha1, *got) != digests[i]) ++bad;
        if (get_text(*client, world->url("/zipped")).value_or("").size() != 50000) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(FormEncode, EscapesAllButLettersDigitsAndFourMarks) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string encoded;
  } cases[] = {
      {{}, ""},
      {{{"client_id", "abc-123"}, {"scope", "XboxLive.signin offline_access"}},
       "client_id=abc-123&scope=XboxLive.signin+offline_access"},
      {{{"k", "*-._~!'()"}}, "k=*-._%7E%21%27%28%29"},
      {{{"a b", "="}, {"", ""}}, "a+b=%3D&="},
      {{{"u", "é\n/"}}, "u=%C3%A9%0A%2F"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_encode(c.pairs), c.encoded);
}

TEST(ParseJson, KeepsTheLastOfARepeatedKeyAndSortsMembers) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* compact;  // nullptr: a parse error
  } cases[] = {
      {R"({"z":1,"a":{"y":true,"b":null},"z":2})", R"({"a":{"b":null,"y":true},"z":2})"},
      {" [1, -2, 3.5, 18446744073709551615] ", "[1,-2,3.5,18446744073709551615]"},
      {R"("caf\u00e9 ✓")", R"("café ✓")"},
      {"{\"a\":1,}", nullptr},
      {"{} {}", nullptr},
      {"", nullptr},
      {"\xEF\xBB\xBF{}", nullptr},
      {"{\"a\":1}\0{\"a\":2}"s, nullptr},
      {"[1]\n\0"s, nullptr},
      {"[1e-400, -0]", "[0.0,0]"},
      // A dynamic value has no place for it, wherever it stands.
      {R"({"unused": 1e999})", nullptr},
  };
  for (const auto& c : cases) {
    auto v = parse_json(c.text);
    if (c.compact) {
      ASSERT_TRUE(v) << c.text << ": " << v.error();
      EXPECT_EQ(compact_json(*v), c.compact);
    } else {
      ASSERT_FALSE(v) << c.text;
      EXPECT_TRUE(ends_with_position(v.error())) << v.error() << " for " << c.text;
    }
  }
  EXPECT_EQ(parse_json(R"({"unused": 1e999})"), fail("number out of range at line 1 column 16"));
}

TEST(ParseJson, RefusesNestingPastTheReadersLimit) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // 128 nested arrays parse; the 129th opening bracket, at column 129, fails.
  EXPECT_TRUE(parse_json(nested(128)));
  EXPECT_EQ(parse_json(nested(129)), fail("recursion limit exceeded at line 1 column 129"));
  // Brackets inside strings do not count.
  EXPECT_TRUE(parse_json("[\"" + std::string(500, '[') + "\"]"));
  // Far deeper input, as a hostile body might send, fails instead of crashing.
  EXPECT_FALSE(parse_json(std::string(5'000'000, '[')));
}

}  // namespace
}  // namespace corvind::net
