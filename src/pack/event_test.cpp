/*
 * Tests of the event-answer reader, code trimming, id checking and the redeem request against a
 * scoped local server. Reader tests pin exact error texts. Redeem tests script one reply per case
 * and inspect the requests the server recorded, checking the body, headers, status texts,
 * character counting, no retry, and the timeout wording.
 */
#include "pack/event.h"

#include <gtest/gtest.h>

#include "core/endpoints.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind::pack {
namespace {

TEST(EventAnswer, ReadsEveryFieldAndSkipsUnknownKeys) {
  // Unknown keys are skipped even with an out-of-range float inside them, as is "more" within
  // pack. Trailing whitespace is allowed, and ram_mb at the u32 maximum is accepted.
  auto full = event_from_json(
      R"({"id":"summer-24","name":"Verano","image":"https://e/i.png","url":"https://e",)"
      R"("ram_mb":4294967295,"server":"play.e:25565","extra":{"id":5,"weight":1e999},)"
      R"("pack":{"url":"https://e/pack/pack.toml","files":{"a":"https://e/a"},"more":[]}} )"
      "\n");
  ASSERT_TRUE(full) << full.error();
  Event expected{"summer-24",
                 "Verano",
                 "https://e/i.png",
                 "https://e",
                 4294967295u,
                 "play.e:25565",
                 PackRef{"https://e/pack/pack.toml", {{"a", "https://e/a"}}}};
  EXPECT_EQ(*full, expected);

  // Keys in any order, null meaning absent, and a pack with files but no url.
  auto minimal = event_from_json(
      R"({"pack":{"files":{"pack.toml":"https://e/p"}},"name":"N","id":"x","image":null,"ram_mb":null})");
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(*minimal,
            (Event{"x", "N", {}, {}, {}, {}, PackRef{{}, {{"pack.toml", "https://e/p"}}}}));

  // An empty pack object gives a default PackRef.
  auto empty_pack = event_from_json(R"({"id":"x","name":"N","pack":{}})");
  ASSERT_TRUE(empty_pack) << empty_pack.error();
  EXPECT_EQ(empty_pack->pack, PackRef{});
}

TEST(EventAnswer, RejectsWhatIsNotAnEvent) {
  using namespace std::string_literals;
  // Contrast with the first test: 1e999 under a known key fails as "number out of range", where
  // under a skipped key it passed.
  const struct {
    std::string body;
    const char* error;  // the reader's description; none: any parse error
  } cases[] = {
      {R"({"id":"x","name":"N"})", "missing field `pack`"},
      {R"({"name":"N","pack":{}})", "missing field `id`"},
      {R"({"id":"x","name":"N","pack":{},"ram_mb":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id":"x","name":"N","pack":{},"ram_mb":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":"x","name":"N","pack":{},"ram_mb":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"id":"x","name":"N","pack":{},"ram_mb":"4096"})",
       "invalid type: string \"4096\", expected u32"},
      {R"({"id":"x","id":"y","name":"N","pack":{}})", "duplicate field `id`"},
      {R"({"id":"x","name":"N","pack":{"url":null,"url":null}})", "duplicate field `url`"},
      {R"({"id":5,"name":"N","pack":{}})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"x","name":"N","pack":{},"image":true})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"id":"x","name":"N","pack":{"files":{"a":1}}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"id":"x","name":"N","pack":{"files":[]}})", "invalid type: sequence, expected a map"},
      {R"({"id":"x","name":"N","pack":"p"})",
       "invalid type: string \"p\", expected struct PackRef"},
      {R"(["x","N",null,null,null,null,{}])", "invalid type: sequence, expected struct Event"},
      {R"({"id":"x","name":"N","pack":{},"ram_mb":1e999})",
       "number out of range at line 1 column 45"},
      {R"({"id":"x","name":"N","pack":{}} x)", "trailing characters at line 1 column 33"},
      {"{\"id\":\"x\",\"name\":\"N\",\"pack\":{}}\n\0\"more\""s,
       "trailing characters at line 2 column 1"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto r = event_from_json(c.body);
    ASSERT_FALSE(r) << c.body;
    if (c.error) {
      EXPECT_EQ(r.error(), c.error) << c.body;
    } else {
      EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
    }
  }
}

// Inner white space and zero-width space are kept, multi-byte letters are untouched, an all-space
// code trims to empty, and an undecodable byte survives while the space after it goes.
TEST(EventCode, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    const char* code;
    const char* trimmed;
  } cases[] = {
      {"  AbCd \n", "AbCd"},
      {"\t\r\n\v\fcode", "code"},
      {"\u00A0\u3000c\u2003 o\u205F", "c\u2003 o"},
      {"\u0085x\u2028\u2029\u202F\u1680", "x"},
      {"\u200Bx", "\u200Bx"},  // zero-width space is not White_Space
      {"ñandú", "ñandú"},
      {"   ", ""},
      {"\xff ", "\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_code(c.code), c.trimmed) << c.code;
}

TEST(EventCode, AcceptsOnlyFolderSafeIds) {
  for (const std::string& id :
       std::vector<std::string>{"a", "summer_2024-b", "0", std::string(64, 'z')})
    EXPECT_TRUE(valid_event_id(id)) << id;
  for (const std::string& id : std::vector<std::string>{"", "Summer", "verano-ñ", "a b", "../x",
                                                        "a/b", "a.b", std::string(65, 'z')})
    EXPECT_FALSE(valid_event_id(id)) << id;
}

class Redeem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_);
    client_ = net::make_client({});
  }

  // Scripts one reply for the redeem path and redeems the given code with the fixture's client.
  Result<Event> answered(world::Reply reply, const std::string& code = "CODE") {
    world_->script(world::redeem_path(), {std::move(reply)});
    return redeem_event(*client_, code);
  }

  world::ScopedWorld world_;  // endpoints point at it for the test
  std::shared_ptr<net::Client> client_;
};

Event sample_event(std::string id = "summer") {
  return Event{std::move(id), "Verano", {}, {}, 6144u, {}, PackRef{"https://e/pack.toml", {}}};
}

// The full code carries an ideographic space and a newline around it; only "AbCd" is sent, in one
// POST with a JSON content type and no Accept header. Codes are matched as sent, so "abcd" is
// unknown and gets the 404 text.
TEST_F(Redeem, PostsTheTrimmedCodeOnceAndReadsTheEvent) {
  world::serve_redeem(*world_, {{"AbCd", world::event_reply(sample_event())}});
  auto e = redeem_event(*client_, " \u3000AbCd\n");
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(*e, sample_event());
  const auto requests = world_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/events/v1/redeem");
  EXPECT_EQ(requests[0].body, R"({"code":"AbCd"})");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("user-agent"), "CorvindLauncher/0.0.4");
  EXPECT_FALSE(requests[0].header("accept")) << requests[0].header("accept").value_or("");

  EXPECT_EQ(redeem_event(*client_, "abcd"), Result<Event>(fail("Código no válido.")));
}

// "  abc  " trims to 3 characters and 257 "ñ" (514 bytes) exceed 256, so neither is sent. 256 "ñ"
// (512 bytes) and the 4-character "ñañá" are sent.
TEST_F(Redeem, CountsCharactersNotBytes) {
  const std::string too_short = "El código debe tener entre 4 y 256 caracteres.";
  std::string two_byte_256;
  for (int i = 0; i < 256; ++i) two_byte_256 += "ñ";
  EXPECT_EQ(redeem_event(*client_, "  abc  "), Result<Event>(fail(too_short)));
  EXPECT_EQ(redeem_event(*client_, ""), Result<Event>(fail(too_short)));
  EXPECT_EQ(redeem_event(*client_, two_byte_256 + "ñ"), Result<Event>(fail(too_short)));
  EXPECT_TRUE(world_->requests().empty());
  world::serve_redeem(*world_, {{two_byte_256, world::event_reply(sample_event())},
                                {"ñañá", world::event_reply(sample_event())}});
  EXPECT_TRUE(redeem_event(*client_, two_byte_256));
  EXPECT_TRUE(redeem_event(*client_, "ñañá"));
  EXPECT_EQ(world_->requests().size(), 2u);
}

// Expected texts ending in ": " are checked only as prefixes that must be followed by more text;
// the others must match exactly.
TEST_F(Redeem, TurnsEachAnswerIntoItsText) {
  world::Reply reset = world::event_reply(sample_event());
  reset.reset_after = 10;
  const std::string invalid = "Respuesta de eventos no válida: Failed to read JSON: ";
  const struct {
    world::Reply reply;
    std::string error;  // ending in ": ", the start of the text
  } cases[] = {
      {world::text_reply(404, "{}"), "Código no válido."},
      {world::text_reply(410, "{}"), "Este evento ya terminó."},
      {world::text_reply(429, "{}"), "Demasiados intentos, espera un minuto."},
      {world::text_reply(500, "{\"id\":\"ignored\"}"), "Servidor de eventos: HTTP 500"},
      {world::text_reply(400, ""), "Servidor de eventos: HTTP 400"},
      {world::text_reply(204, ""), invalid},  // then the reader's end-of-input text
      {world::json_reply(200, world::event_json(sample_event()) + " trailing"), invalid},
      {world::json_reply(200, R"({"id":"x","name":"N","ram_mb":-1,"pack":{}})"),
       invalid + "invalid value: integer `-1`, expected u32"},
      {world::json_reply(200, R"({"id":"x","name":"N"})"), invalid + "missing field `pack`"},
      {world::json_reply(200, R"({"id":"x","name":"N","pack":{},"ram_mb":-1e400})"),
       invalid + "number out of range at line 1 column 46"},
      {reset, invalid},
      {world::event_reply(sample_event("Summer")), "El evento tiene un id no válido."},
      {world::event_reply(sample_event("veraño")), "El evento tiene un id no válido."},
      {world::event_reply(sample_event("")), "El evento tiene un id no válido."},
      {world::event_reply(sample_event(std::string(65, 'a'))), "El evento tiene un id no válido."},
      {world::event_reply(sample_event("../../x")), "El evento tiene un id no válido."},
  };
  for (const auto& c : cases) {
    auto r = answered(c.reply);
    ASSERT_FALSE(r) << c.error;
    if (c.error.ends_with(": ")) {
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
      EXPECT_GT(r.error().size(), c.error.size()) << r.error();
    } else {
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // A 64-character id is the longest accepted.
  EXPECT_TRUE(answered(world::event_reply(sample_event(std::string(64, 'a')))));
}

// One refused connection is enough for the "Sin conexión" text, and the server sees a single
// connection.
TEST_F(Redeem, ReportsAFailedConnectionWithoutRetrying) {
  world_->refuse_connections(1);
  auto r = redeem_event(*client_, "CODE");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Sin conexión con el servidor de eventos: error sending request", 0),
            0u)
      << r.error();
  // One refused connection was enough to fail: nothing was sent again.
  EXPECT_EQ(world_->connections(), 1u);
}

// A reply that stalls past the one-second read timeout still gets the invalid-answer prefix, but
// without "Failed to read JSON".
TEST_F(Redeem, NamesABodyThatTimedOut) {
  net::ClientSettings settings;
  settings.read_timeout = std::chrono::seconds(1);
  auto client = net::make_client(settings);
  world::Reply stall = world::event_reply(sample_event());
  stall.stall_after = 5;
  world_->script(world::redeem_path(), {stall});
  auto r = redeem_event(*client, "CODE");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Respuesta de eventos no válida: ", 0), 0u) << r.error();
  EXPECT_EQ(r.error().find("Failed to read JSON"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace corvind::pack
