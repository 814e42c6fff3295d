#include "auth/device_code.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>

#include "auth/test_world.h"
#include "core/testing/gui_recorder.h"
#include "core/text.h"
#include "net/http.h"

namespace corvind::auth {
namespace {

using corvind::testing::GuiCall;
using corvind::testing::GuiRecorder;
using world::json_reply;
using world::oauth_error;

constexpr const char* kDeviceCodeBody =
    "client_id=00000000-0000-0000-0000-000000000000&scope=XboxLive.signin+offline_access";
constexpr const char* kPollBody =
    "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"
    "&client_id=00000000-0000-0000-0000-000000000000"
    "&device_code=DAQABAAEAAAD--DLA3VO7QrddgJg7WevrAgAQ";

struct DeviceCodeTest : testing::AuthWorldTest {
  std::shared_ptr<GuiRecorder> recorder = std::make_shared<GuiRecorder>();
  SharedHandle shared = make_shared_state();
  std::mutex lock;  // guards events
  // What the job did, in order, with what the shared record showed then.
  std::vector<std::string> events;

  void note(std::string e) {
    std::lock_guard g(lock);
    events.push_back(std::move(e));
  }

  // The shown code as another thread sees it, or "locked" while a thread holds
  // the record (asked from a second thread: the job's own may hold the lock).
  std::string record_seen() {
    return std::async(std::launch::async,
                      [this] {
                        std::unique_lock held(shared->lock, std::try_to_lock);
                        if (!held) return std::string("locked");
                        const auto& code = shared->state.device_code;
                        return code ? "code " + code->user_code + " at " + code->verification_uri
                                    : std::string("no code");
                      })
        .get();
  }

  void SetUp() override {
    AuthWorldTest::SetUp();
    recorder->on_repaint = [this] { note("repaint, " + record_seen()); };
  }

  SignInHooks hooks() {
    SignInHooks h;
    h.open_browser = [this](const std::string& url) {
      note("browser " + url + ", " + record_seen());
      return true;
    };
    h.sleep = [this](std::chrono::seconds s) { note(format("sleep {}", s.count())); };
    return h;
  }

  // As the GUI starts it: busy set, error cleared.
  void run() {
    {
      auto locked = lock_state(shared);
      locked->busy = true;
      locked->error.reset();
    }
    device_code_login_worker(recording_gui(recorder), shared, hooks());
  }

  static GuiHandle recording_gui(std::shared_ptr<GuiRecorder> r) {
    return corvind::testing::recording_gui(std::move(r));
  }

  // The end every run shares: not busy, no code shown, the report repainted
  // while still locked.
  void expect_ended() {
    auto locked = lock_state(shared);
    EXPECT_FALSE(locked->busy);
    EXPECT_FALSE(locked->device_code);
    std::lock_guard g(lock);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "repaint, locked");
  }
  std::optional<std::string> error() { return lock_state(shared)->error; }
};

TEST_F(DeviceCodeTest, SignsInAfterPolling) {
  world->script(paths.token, {oauth_error("authorization_pending"), oauth_error("slow_down"),
                              oauth_error("authorization_pending")});
  run();
  expect_ended();

  const std::vector<std::string> expected = {
      "browser https://www.microsoft.com/link, no code",  // clipboard and browser come first
      "repaint, code CRVD-7KQ2 at https://www.microsoft.com/link",
      "sleep 0",
      "sleep 0",
      "sleep 5",
      "sleep 5",
      "repaint, locked",
  };
  EXPECT_EQ(events, expected);
  const auto calls = recorder->snapshot();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, GuiCall::Clipboard);
  EXPECT_EQ(calls[0].text, "CRVD-7KQ2");
  EXPECT_EQ(calls[1].kind, GuiCall::Repaint);
  EXPECT_EQ(calls[2].kind, GuiCall::Repaint);

  auto locked = lock_state(shared);
  EXPECT_FALSE(locked->error);
  ASSERT_TRUE(locked->signed_in);
  const auto& m = std::get<account::Microsoft>(*locked->signed_in);
  EXPECT_EQ(m.name, "Corvinder");
  EXPECT_EQ(m.access_token, setup.minecraft_token);
  EXPECT_EQ(m.refresh_token, setup.microsoft_refresh);

  EXPECT_EQ(request_paths(),
            (std::vector<std::string>{paths.device_code, paths.token, paths.token, paths.token,
                                      paths.token, paths.xbox_user, paths.xsts,
                                      paths.minecraft_login, paths.minecraft_profile}));
  EXPECT_EQ(bodies(paths.device_code), std::vector<std::string>{kDeviceCodeBody});
  EXPECT_EQ(bodies(paths.token), std::vector<std::string>(4, kPollBody));
  for (const auto& r : world->requests()) {
    if (r.path == paths.device_code || r.path == paths.token) {
      EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
    }
  }
}

TEST_F(DeviceCodeTest, PollIntervalFromTheAnswer) {
  struct Case {
    std::optional<std::string> interval;  // raw JSON; none leaves it out
    int seconds;
  };
  const Case cases[] = {{std::nullopt, 5}, {"-1", 5}, {"2.5", 5}, {"\"7\"", 5},
                        {"null", 5},       {"7", 7},  {"0", 0},   {"7.0", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval.value_or("absent"));
    auto s = setup;
    s.interval = c.interval;
    start(s);
    events.clear();
    world->script(paths.token, {oauth_error("authorization_pending")});
    run();
    const std::string sleep = format("sleep {}", c.seconds);
    EXPECT_EQ(events,
              (std::vector<std::string>{events[0], events[1], sleep, sleep, "repaint, locked"}));
    EXPECT_TRUE(lock_state(shared)->signed_in);
  }
}

TEST_F(DeviceCodeTest, SlowDownAddsFiveSecondsEachTime) {
  auto s = setup;
  s.interval.reset();
  start(s);
  world->script(paths.token, {oauth_error("slow_down"), oauth_error("slow_down")});
  run();
  EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end()),
            (std::vector<std::string>{"sleep 5", "sleep 10", "sleep 15", "repaint, locked"}));

  // An absurd interval neither wraps round to a short wait nor overflows the sleep.
  s.interval = "18446744073709551615";
  start(s);
  events.clear();
  world->script(paths.token, {oauth_error("slow_down")});
  run();
  const std::string longest = "sleep 9223372036854775807";
  EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end()),
            (std::vector<std::string>{longest, longest, "repaint, locked"}));
}

TEST_F(DeviceCodeTest, EveryEndingIsReported) {
  struct Case {
    const char* what;
    std::function<void(DeviceCodeTest&)> fault;
    std::string text;
    bool code_shown;
  };
  auto device_code_answer = [](std::string body) {
    return [body](DeviceCodeTest& t) {
      t.world->script(t.paths.device_code, {json_reply(400, body)});
    };
  };
  auto polls = [](std::vector<world::Reply> replies) {
    return [replies](DeviceCodeTest& t) { t.world->script(t.paths.token, replies); };
  };
  const Case cases[] = {
      {"device code refused",
       device_code_answer(R"({"error":"invalid_client","error_codes":[700016],"a":null})"),
       R"(Microsoft: {"a":null,"error":"invalid_client","error_codes":[700016]})", false},
      {"no verification address",
       device_code_answer(R"({"user_code":"U","device_code":"D","verification_uri":5})"),
       R"(Microsoft: {"device_code":"D","user_code":"U","verification_uri":5})", false},
      {"not an object", device_code_answer("[1,2]"), "Microsoft: [1,2]", false},
      {"expired", polls({oauth_error("authorization_pending"), oauth_error("expired_token")}),
       "El código expiró, inténtalo de nuevo.", true},
      {"declined", polls({oauth_error("authorization_declined")}), "Inicio de sesión cancelado.",
       true},
      {"other oauth error", polls({oauth_error("bad_verification_code")}),
       "Microsoft: bad_verification_code", true},
      {"error that is no text", polls({json_reply(400, R"({"error":5})")}),
       "Microsoft no devolvió token", true},
      {"chain fails",
       [](DeviceCodeTest& t) { t.world->script(t.paths.xsts, {world::xsts_refusal(2148916233)}); },
       "Esta cuenta no tiene perfil de Xbox. Entra una vez a https://www.minecraft.net.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    events.clear();
    recorder->calls.clear();
    c.fault(*this);
    run();
    expect_ended();
    EXPECT_EQ(error(), c.text);
    EXPECT_FALSE(lock_state(shared)->signed_in);
    if (!c.code_shown) {
      // Nothing shown, copied or opened for a code that never came.
      EXPECT_EQ(events, std::vector<std::string>{"repaint, locked"});
      EXPECT_TRUE(recorder->clipboard().empty());
      EXPECT_EQ(request_paths(), std::vector<std::string>{paths.device_code});
    }
  }
}

TEST_F(DeviceCodeTest, TransportFailuresEndTheJobWithTheClientsText) {
  // The connection is reset once the request is in, before any status. Each
  // time, what the client itself says for that at the same address comes first,
  // to compare with; a failed request leaves no connection to reuse.
  world::Reply reset;
  reset.reset_before_head = true;
  world->script(paths.device_code, {reset, reset});
  auto direct = net::post_form(world->url(paths.device_code), {});
  ASSERT_FALSE(direct);
  world->clear_requests();
  run();
  expect_ended();
  EXPECT_EQ(error(), direct.error());
  EXPECT_TRUE(recorder->clipboard().empty());
  EXPECT_EQ(request_paths(), std::vector<std::string>{paths.device_code});

  // A poll whose connection is dropped once the server has read it ends the
  // job: it is never sent again, even though the earlier poll left a kept-alive
  // connection behind and a token would be waiting for a second send.
  world::Reply closed;
  closed.close_before_head = true;
  for (const world::Reply& fault : {reset, closed}) {
    start();
    events.clear();
    world->script(paths.token, {fault});
    direct = net::post_form(world->url(paths.token), {});
    ASSERT_FALSE(direct);
    world->clear_requests();
    world->script(paths.token, {oauth_error("authorization_pending"), fault});
    run();
    expect_ended();
    EXPECT_EQ(error(), direct.error());
    EXPECT_FALSE(lock_state(shared)->signed_in);
    EXPECT_EQ(world->count(paths.token), 2u);
    EXPECT_EQ(world->count(paths.xbox_user), 0u);
  }
}

TEST_F(DeviceCodeTest, DefaultsFillUnsetHooks) {
  const SignInHooks d = default_sign_in_hooks();
  ASSERT_TRUE(d.open_browser && d.sleep);
  EXPECT_FALSE(d.open_browser("file:///etc/passwd"));  // refused, nothing started
}

}  // namespace
}  // namespace corvind::auth
