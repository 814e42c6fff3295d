/*
 * Tests for the sign-in chain and for renewal run against a scripted world of the services. The
 * fixture supplies a default answer per path, and cases override single paths with script. Checks
 * read back the request paths, bodies and headers the world recorded. The tests pin the exact
 * request bodies, one player text per failure point, how expires_in maps to a lifetime, and when
 * renewal sends nothing.
 */
#include "auth/chain.h"

#include <gtest/gtest.h>

#include <functional>

#include "auth/test_world.h"

namespace corvind::auth {
namespace {

using world::json_reply;
using world::text_reply;

// Adds a token answer carrying the setup's Microsoft tokens, and the four chain paths in the order
// a full sign-in reaches them.
struct ChainTest : testing::AuthWorldTest {
  net::Json token_answer() const {
    return {{"token_type", "bearer"},
            {"access_token", setup.microsoft_access},
            {"refresh_token", setup.microsoft_refresh}};
  }
  std::vector<std::string> chain_paths() const {
    return {paths.xbox_user, paths.xsts, paths.minecraft_login, paths.minecraft_profile};
  }
};

// std::get throws on any other alternative, so an offline account here fails the test loudly.
const account::Microsoft& microsoft(const Account& a) {
  return std::get<account::Microsoft>(a);
}

TEST_F(ChainTest, SignsInThroughEveryService) {
  // Reading the clock on both sides brackets expires_at, which the code stamps from its own clock
  // between the two reads.
  const std::uint64_t before = unix_now();
  auto account = microsoft_to_minecraft_login(token_answer());
  const std::uint64_t after = unix_now();
  ASSERT_TRUE(account) << account.error();

  const auto& m = microsoft(*account);
  EXPECT_EQ(m.name, "Corvinder");
  EXPECT_EQ(m.uuid, "069a79f444e94726a5befca90e38aaf5");
  EXPECT_EQ(m.access_token, setup.minecraft_token);
  EXPECT_EQ(m.refresh_token, setup.microsoft_refresh);
  EXPECT_GE(m.expires_at, before + 86400);
  EXPECT_LE(m.expires_at, after + 86400);

  // The four services are reached in chain order, each exactly once.
  EXPECT_EQ(request_paths(), chain_paths());
  // Compact, keys in byte order at every level.
  EXPECT_EQ(
      bodies(paths.xbox_user),
      std::vector<std::string>{
          R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=EwAIA+pvBAAUKods63Ys1fGlwiccIFJ+9u",)"
          R"("SiteName":"user.auth.xboxlive.com"},"RelyingParty":"http://auth.xboxlive.com",)"
          R"("TokenType":"JWT"})"});
  EXPECT_EQ(bodies(paths.xsts),
            std::vector<std::string>{
                R"({"Properties":{"SandboxId":"RETAIL","UserTokens":)"
                R"(["eyJlbmMiOiJBMTI4Q0JDK0hTMjU2IiwiYWxnIjoiUlNBLU9BRVAi.xbl"]},)"
                R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})"});
  // The login body joins the user hash from the Xbox answer and the XSTS token with a semicolon.
  EXPECT_EQ(
      bodies(paths.minecraft_login),
      std::vector<std::string>{R"({"identityToken":"XBL3.0 x=2535405290711796;)"
                               R"(eyJlbmMiOiJBMTI4Q0JDK0hTMjU2IiwiYWxnIjoiUlNBLU9BRVAi.xsts"})"});

  // Only the profile request is a bodiless GET with the bearer token; each other service gets a
  // JSON POST.
  for (const auto& r : world->requests()) {
    if (r.path == paths.minecraft_profile) {
      EXPECT_EQ(r.method, "GET");
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(r.header("authorization"), "Bearer " + setup.minecraft_token);
    } else {
      EXPECT_EQ(r.method, "POST");
      EXPECT_EQ(r.header("content-type"), "application/json");
      EXPECT_EQ(r.header("accept"), "application/json");
    }
  }
}

TEST_F(ChainTest, EveryFailureHasItsText) {
  // Each case names a fault injected into the world, the exact player text expected, and how many
  // services were reached before the chain stopped.
  struct Case {
    const char* what;
    std::function<void(ChainTest&)> fault;
    std::string text;
    std::size_t steps;  // services reached, in chain order
  };
  // An XErr that matches neither special number falls through to the generic XSTS text, which
  // keeps the status and body whole.
  const std::string xsts_other =
      R"(XSTS: 401 {"Identity":"0","Message":"","Redirect":"https://start.ui.xboxlive.com/AddProfile",)"
      R"("XErr":2148916227})";
  const Case cases[] = {
      {"xbox refuses",
       [](ChainTest& t) { t.world->script(t.paths.xbox_user, {text_reply(400, "")}); }, "400 ", 1},
      {"xbox without user hash",
       [](ChainTest& t) {
         // An empty xui array gives no user hash, even though a token is present.
         t.world->script(t.paths.xbox_user,
                         {json_reply(200, R"({"Token":"x","DisplayClaims":{"xui":[]}})")});
       },
       "Xbox Live falló", 1},
      {"xbox hash not a string",
       [](ChainTest& t) {
         // A numeric uhs counts as absent, because string_member checks the type.
         t.world->script(t.paths.xbox_user,
                         {json_reply(200, R"({"Token":"x","DisplayClaims":{"xui":[{"uhs":7}]}})")});
       },
       "Xbox Live falló", 1},
      {"xbox without token",
       [](ChainTest& t) {
         t.world->script(t.paths.xbox_user,
                         {json_reply(200, R"({"DisplayClaims":{"xui":[{"uhs":"7"}]}})")});
       },
       "Xbox Live falló", 1},
      {"no xbox profile",
       [](ChainTest& t) { t.world->script(t.paths.xsts, {world::xsts_refusal(2148916233)}); },
       "Esta cuenta no tiene perfil de Xbox. Entra una vez a https://www.minecraft.net.", 2},
      {"child account",
       [](ChainTest& t) { t.world->script(t.paths.xsts, {world::xsts_refusal(2148916238)}); },
       "Cuenta de menor: un adulto debe agregarla a una familia de Microsoft.", 2},
      {"other xsts refusal",
       [](ChainTest& t) { t.world->script(t.paths.xsts, {world::xsts_refusal(2148916227)}); },
       xsts_other, 2},
      {"xsts without token",
       [](ChainTest& t) { t.world->script(t.paths.xsts, {json_reply(200, R"({"Token":null})")}); },
       "XSTS falló", 2},
      {"app not registered",
       [](ChainTest& t) {
         t.world->script(t.paths.minecraft_login, {world::app_registration_refusal()});
       },
       "Mojang aún no aprobó la app del launcher. Usa una cuenta no-premium mientras tanto.", 3},
      {"login down",
       [](ChainTest& t) {
         t.world->script(t.paths.minecraft_login, {text_reply(503, "Service Unavailable")});
       },
       "Minecraft: 503 Service Unavailable", 3},
      {"login without token",
       [](ChainTest& t) {
         // A 200 login answer without access_token fails at step three, before the profile is
         // asked for.
         t.world->script(t.paths.minecraft_login, {json_reply(200, R"({"expires_in":86400})")});
       },
       "Minecraft no devolvió token", 3},
      {"game not bought",
       [](ChainTest& t) {
         // Restarting from a copy of the setup without an owner makes the profile answer 404, the
         // one status given its own text.
         auto s = t.setup;
         s.owner.reset();
         t.start(s);
       },
       "Esta cuenta no tiene Minecraft Java comprado.", 4},
      {"profile down",
       [](ChainTest& t) { t.world->script(t.paths.minecraft_profile, {text_reply(500, "oops")}); },
       "", 4},  // text checked below: it names the address
  };
  // start() runs before each fault, and the prefix check below relies on it, so only this case's
  // requests are compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    c.fault(*this);
    auto account = microsoft_to_minecraft_login(token_answer());
    ASSERT_FALSE(account);
    // The profile failure text contains the world's address, known only at run time, so that case
    // is matched separately.
    if (c.text.empty())
      EXPECT_EQ(account.error(), world->url(paths.minecraft_profile) + ": status code 500");
    else
      EXPECT_EQ(account.error(), c.text);
    auto expected = chain_paths();
    // Truncating the full path list to steps gives the requests expected. For example, steps 2
    // leaves only the Xbox user and XSTS paths.
    expected.resize(c.steps);
    EXPECT_EQ(request_paths(), expected);  // each sent once, nothing after the failure
  }
}

TEST_F(ChainTest, ProfileThatIsNotJson) {
  // A 200 body that is not JSON fails at parsing, and the profile request is not retried.
  world->script(paths.minecraft_profile, {text_reply(200, "<html>maintenance</html>")});
  auto account = microsoft_to_minecraft_login(token_answer());
  ASSERT_FALSE(account);
  EXPECT_EQ(account.error().rfind("Failed to read JSON: ", 0), 0u) << account.error();
  EXPECT_EQ(world->count(paths.minecraft_profile), 1u);
}

TEST_F(ChainTest, AnswerWithoutMicrosoftTokenSendsNothing) {
  // None of these carries a string access_token: one lacks it, one has a number, one is an array,
  // and one holds only an error.
  const net::Json answers[] = {
      net::Json::parse(R"({"refresh_token":"r"})"),
      net::Json::parse(R"({"access_token":42})"),
      net::Json::parse(R"(["access_token"])"),
      net::Json::parse(R"({"error":5})"),
  };
  for (const auto& a : answers) {
    auto account = microsoft_to_minecraft_login(a);
    ASSERT_FALSE(account) << a.dump();
    EXPECT_EQ(account.error(), "Microsoft no devolvió token");
  }
  // The missing Microsoft token is caught before any request, so the world records none.
  EXPECT_TRUE(world->requests().empty());
}

TEST_F(ChainTest, LifetimeAndMissingFields) {
  struct Case {
    std::string expires_in;  // raw JSON; empty leaves it out
    std::uint64_t lifetime;
  };
  // Only a non-negative JSON integer sets the lifetime, and 0 is kept. Negative, fractional,
  // quoted, null, absent and 3600.0 all fall back to 86400.
  const Case cases[] = {{"3600", 3600},  {"0", 0},         {"", 86400},
                        {"-5", 86400},   {"2.5", 86400},   {"\"3600\"", 86400},
                        {"null", 86400}, {"3600.0", 86400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expires_in);
    auto s = setup;
    s.expires_in = c.expires_in;
    start(s);
    const std::uint64_t before = unix_now();
    // This answer has no refresh_token, so each case also checks that the account keeps an empty
    // one.
    auto account =
        microsoft_to_minecraft_login(net::Json{{"access_token", setup.microsoft_access}});
    const std::uint64_t after = unix_now();
    ASSERT_TRUE(account) << account.error();
    EXPECT_GE(microsoft(*account).expires_at, before + c.lifetime);
    EXPECT_LE(microsoft(*account).expires_at, after + c.lifetime);
    EXPECT_EQ(microsoft(*account).refresh_token, "");  // the answer had none
  }

  // A profile without a name still signs in, with an empty one.
  world->script(paths.minecraft_profile, {json_reply(200, R"({"id":"abc","name":null})")});
  // A null name is not a string, so the profile still signs in with an empty name and keeps its
  // id.
  auto account = microsoft_to_minecraft_login(token_answer());
  ASSERT_TRUE(account) << account.error();
  EXPECT_EQ(microsoft(*account).name, "");
  EXPECT_EQ(microsoft(*account).uuid, "abc");
}

// The match is on the exact, case-sensitive phrase, so the lowercase form is passed on behind the
// generic prefix.
TEST(LoginErrorText, NamesTheRegistrationProblemOrPassesTheTextOn) {
  EXPECT_EQ(login_error_text("403 {\"errorMessage\":\"Invalid app registration, see ...\"}"),
            "Mojang aún no aprobó la app del launcher. Usa una cuenta no-premium mientras tanto.");
  EXPECT_EQ(login_error_text("429 Too Many Requests"), "Minecraft: 429 Too Many Requests");
  EXPECT_EQ(login_error_text("invalid app registration"), "Minecraft: invalid app registration");
}

// ---- renewal ------------------------------------------------------------------

struct RefreshTest : ChainTest {
  // A fixed clock lets the renewal cases place expires_at exactly against the 600-second margin.
  static constexpr std::uint64_t kNow = 1'714'564'800;
  account::Microsoft saved(std::uint64_t expires_at) const {
    return {"Corvinder", "069a79f444e94726a5befca90e38aaf5", "old-minecraft-token",
            setup.microsoft_refresh, expires_at};
  }
};

TEST_F(RefreshTest, KeepsWhatNeedsNoRenewal) {
  const Account offline = account::Offline{"Tester"};
  EXPECT_EQ(refresh_account(offline), offline);
  // One second past the margin needs no renewal, since 601 is greater than kNow plus 600.
  const Account fresh = saved(kNow + 601);
  EXPECT_EQ(refresh_account(fresh, kNow), fresh);
  // The one-argument overload reads the real clock; an hour ahead is well past the margin.
  const Account later = saved(unix_now() + 3600);
  EXPECT_EQ(refresh_account(later), later);
  EXPECT_TRUE(world->requests().empty());
}

TEST_F(RefreshTest, RenewsWithinTheMargin) {
  // Exactly at the margin, at now, and long expired all renew, because the check is a strict
  // greater-than against now plus 600.
  for (std::uint64_t expires_at : {kNow + 600, kNow, std::uint64_t{0}}) {
    SCOPED_TRACE(expires_at);
    start();
    const std::uint64_t before = unix_now();
    auto renewed = refresh_account(saved(expires_at), kNow);
    ASSERT_TRUE(renewed) << renewed.error();
    const auto& m = microsoft(*renewed);
    EXPECT_EQ(m.access_token, setup.minecraft_token);
    EXPECT_EQ(m.refresh_token, setup.renewed_refresh);
    EXPECT_GE(m.expires_at, before + 86400);  // from the clock, not from `now`
    // The form body is URL-encoded: the refresh token's "!" becomes %21 and the space in the scope
    // becomes "+".
    EXPECT_EQ(bodies(paths.token),
              std::vector<std::string>{"grant_type=refresh_token"
                                       "&client_id=00000000-0000-0000-0000-000000000000"
                                       "&refresh_token=M.C105_BAY.0.U.-Cs8nSdPpl2%21Uv1p"
                                       "&scope=XboxLive.signin+offline_access"});
    EXPECT_EQ(world->requests().front().header("content-type"),
              "application/x-www-form-urlencoded");
    // The chain ran on the renewed Microsoft token.
    ASSERT_EQ(bodies(paths.xbox_user).size(), 1u);
    EXPECT_NE(bodies(paths.xbox_user)[0].find("d=" + setup.renewed_access), std::string::npos);
  }
}

TEST_F(RefreshTest, RenewalWithoutRefreshTokenLeavesItEmpty) {
  // A renewal answer with only an access token still signs in through the chain.
  world->script(paths.token,
                {json_reply(200, R"({"access_token":")" + setup.renewed_access + "\"}")});
  auto renewed = refresh_account(saved(kNow), kNow);
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_EQ(microsoft(*renewed).refresh_token, "");
}

TEST_F(RefreshTest, RefusedRenewalAsksToSignInAgain) {
  // Any error member refuses the renewal: an OAuth error body, a null error, or an error object
  // even beside an access token.
  const world::Reply refusals[] = {
      world::oauth_error("invalid_grant"),
      json_reply(200, R"({"error":null})"),  // whatever the value
      json_reply(200, R"({"error":{"code":1},"access_token":"x"})"),
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.body);
    start();
    world->script(paths.token, {refusal});
    auto renewed = refresh_account(saved(kNow), kNow);
    ASSERT_FALSE(renewed);
    EXPECT_EQ(renewed.error(), "Tu sesión de Microsoft expiró, vuelve a iniciar sesión.");
    // Only the token endpoint is reached; the chain is not started after a refusal.
    EXPECT_EQ(request_paths(), std::vector<std::string>{paths.token});
  }
}

TEST_F(RefreshTest, TransportFailureIsPassedOn) {
  // The connection is reset once the request is in, before any status. What
  // the client itself says for that at this address comes first, to compare.
  world::Reply reset;
  reset.reset_before_head = true;
  // Two scripted resets: one for the direct comparison call and one for the renewal.
  world->script(paths.token, {reset, reset});
  auto direct = net::post_form(world->url(paths.token), {{"a", "b"}});
  ASSERT_FALSE(direct);
  // Clearing the recorded requests keeps the comparison call out of the path check below.
  world->clear_requests();

  auto renewed = refresh_account(saved(kNow), kNow);
  ASSERT_FALSE(renewed);
  // The transport error reaches the caller unchanged rather than being replaced by the
  // session-expired text.
  EXPECT_EQ(renewed.error(), direct.error());
  EXPECT_EQ(request_paths(), std::vector<std::string>{paths.token}) << "nothing after it";
}

TEST_F(RefreshTest, ChainFailureAfterRenewalIsTheChainsText) {
  // Renewal succeeds at the token endpoint, and then the chain's own child-account text comes back
  // unchanged.
  world->script(paths.xsts, {world::xsts_refusal(2148916238)});
  auto renewed = refresh_account(saved(kNow), kNow);
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error(),
            "Cuenta de menor: un adulto debe agregarla a una familia de Microsoft.");
}

TEST(UnixNow, ReadsTheSystemClockInWholeSeconds) {
  // Computes the same seconds independently, so unix_now can be bracketed between two reads.
  auto seconds = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  const std::uint64_t before = seconds();
  const std::uint64_t now = unix_now();
  const std::uint64_t after = seconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace corvind::auth
