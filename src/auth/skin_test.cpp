/*
 * Runs skin_worker and find_skin against the local world with the endpoints pointed at it. fetch
 * records each address the worker downloads and maps the HTTPS loopback address back to plain
 * HTTP; the recorder's repaint hook notes whether the shared record was free at that moment. The
 * tests cover which lookups each account kind makes, how the textures document is read, that a
 * failed picture keeps the old skin, and that a new skin releases the old texture.
 */
#include "auth/skin.h"

#include <gtest/gtest.h>

#include <future>

#include "auth/test_world.h"
#include "core/testing/gui_recorder.h"
#include "net/http.h"

namespace corvind::auth {
namespace {

using corvind::testing::GuiCall;
using corvind::testing::GuiRecorder;
using world::json_reply;
using world::SkinModel;

struct SkinTest : testing::AuthWorldTest {
  std::shared_ptr<GuiRecorder> recorder = std::make_shared<GuiRecorder>();
  SharedHandle shared = make_shared_state();
  std::vector<std::string> fetched;
  // Filled by the repaint hook, one entry per repaint, in order.
  std::vector<std::string> repaints;  // whether the record was free at each

  void SetUp() override {
    AuthWorldTest::SetUp();
    recorder->on_repaint = [this] {
      // Probed from a second thread because the repaint runs on the worker's thread, which may be
      // the one holding the lock; a failed try means another thread holds it.
      const bool free = std::async(std::launch::async, [this] {
                          std::unique_lock held(shared->lock, std::try_to_lock);
                          return held.owns_lock();
                        }).get();
      repaints.push_back(free ? "unlocked" : "locked");
    };
  }

  // The world speaks plain HTTP while skin addresses always reach the download
  // upgraded to HTTPS: record the address, then fetch it from the world.
  FetchBytes fetch() {
    return [this](const std::string& url) {
      fetched.push_back(url);
      const std::string https = "https://127.0.0.1:";
      std::string plain = url;
      if (plain.rfind(https, 0) == 0) plain = "http://127.0.0.1:" + plain.substr(https.size());
      return net::get_bytes(plain, net::kPictureLimit);
    };
  }
  // Drops the leading "http" of the world's address and puts "https" in its place, giving the
  // address the worker is expected to ask for.
  std::string https(const std::string& path) const { return "https" + world->url(path).substr(4); }

  void run(const Account& account) {
    skin_worker(SkinJob{account, corvind::testing::recording_gui(recorder), shared}, fetch());
  }

  // Bytes sit four per pixel row by row, so (8, 8) on a 64-wide texture starts at (8 * 64 + 8) * 4
  // = 2080; red lands in the top byte.
  static std::uint32_t pixel(const Texture& t, int x, int y) {
    const auto* p = &t.rgba[static_cast<std::size_t>((y * t.width + x) * 4)];
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  }
};

TEST_F(SkinTest, PublishesTheProfilesSkin) {
  struct Case {
    const char* what;
    Account account;
    std::string path;  // of the picture
    bool slim;
    int height;
    std::uint32_t face;
    bool by_name;  // looked up by name first
    bool session;  // session profile asked for
  };
  const std::string default_path = world::auth_paths(*world).default_skin;
  const Case cases[] = {
      {"offline, classic", account::Offline{"Steve_64"}, world::skin_path(SkinModel::Classic),
       false, 64, world::face_colour(SkinModel::Classic), true, true},
      {"offline, name in other case, slim", account::Offline{"corvinder"},
       world::skin_path(SkinModel::Slim), true, 64, world::face_colour(SkinModel::Slim), true,
       true},
      {"microsoft, legacy 64x32",
       account::Microsoft{"OldTimer", "853c80ef3c3749fdaa49938b674adae6", "t", "r", 1},
       world::skin_path(SkinModel::Legacy), false, 32, world::face_colour(SkinModel::Legacy), false,
       true},
      {"offline, no such profile", account::Offline{"Nobody_42"}, default_path, false, 64,
       world::default_face_colour(), true, false},
      {"offline, profile without skin", account::Offline{"NoSkin"}, default_path, false, 64,
       world::default_face_colour(), true, true},
      {"microsoft, session knows no such id",
       account::Microsoft{"Ghost", "00000000000000000000000000000000", "t", "r", 1}, default_path,
       false, 64, world::default_face_colour(), false, true},
  };
  // Each case restarts the world so scripts and request counts start fresh, then seeds busy, error
  // and status to show the worker leaves them alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    recorder->calls.clear();
    fetched.clear();
    repaints.clear();
    {
      auto locked = lock_state(shared);
      locked->busy = true;
      locked->error = "previous failure";
      locked->status = "Descargando...";
    }
    const std::string name = account_name(c.account);
    run(c.account);

    // Exactly one download, at the upgraded address, whichever source was chosen.
    EXPECT_EQ(fetched, std::vector<std::string>{https(c.path)});
    const auto textures = recorder->textures();
    ASSERT_EQ(textures.size(), 1u);
    const Texture& t = *textures[0];
    EXPECT_EQ(t.name, "skin-" + name);
    EXPECT_EQ(t.filter, TextureFilter::Nearest);
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, c.height);
    // The pixel at (8, 8) is compared with the world's face colour for that model.
    EXPECT_EQ(pixel(t, 8, 8), c.face);
    EXPECT_EQ(pixel(t, 40, 0), 0u);  // the overlay stays transparent

    // One repaint, made after the record was released.
    EXPECT_EQ(repaints, std::vector<std::string>{"unlocked"});
    auto locked = lock_state(shared);
    ASSERT_TRUE(locked->skin);
    EXPECT_EQ(locked->skin->texture, textures[0]);
    EXPECT_EQ(locked->skin->owner, name);
    EXPECT_EQ(locked->skin->slim, c.slim);
    // Not the skin job's business.
    EXPECT_TRUE(locked->busy);
    EXPECT_EQ(locked->error, "previous failure");
    EXPECT_EQ(locked->status, "Descargando...");

    // Requests are counted by path prefix: Microsoft accounts skip the name lookup, and an unknown
    // name stops before the session profile is asked for.
    std::size_t by_name = 0, session = 0;
    for (const auto& p : request_paths()) {
      by_name += p.rfind(paths.profile_by_name, 0) == 0;
      session += p.rfind(paths.session_profile, 0) == 0;
    }
    EXPECT_EQ(by_name, c.by_name ? 1u : 0u);
    EXPECT_EQ(session, c.session ? 1u : 0u);
  }
}

// Only the session profile reply changes between cases; find_skin is called directly, so nothing
// is downloaded.
TEST_F(SkinTest, ReadsTheTexturesDocument) {
  const std::string id = "853c80ef3c3749fdaa49938b674adae6";
  const Account account = account::Microsoft{"OldTimer", id, "t", "r", 1};
  const std::string classic = world::skin_url(*world, SkinModel::Classic);
  const std::string fallback = https(paths.default_skin);
  auto doc = [](const std::string& textures) {
    return R"({"timestamp":1,"profileId":"x","profileName":"y","textures":)" + textures + "}";
  };
  auto session = [&](const std::string& textures_json) {
    return world::session_profile_reply(id, "OldTimer", textures_json);
  };
  // Serves a body as it is, so properties that session_profile_reply would not build can be tried.
  auto raw = [](const std::string& body) { return json_reply(200, body); };
  struct Case {
    const char* what;
    world::Reply reply;
    SkinSource want;
  };
  // The trailing-text cases show the decoded document must be JSON alone apart from trailing
  // whitespace, and the "url that is no text" case that slim is still read without a usable
  // address.
  const Case cases[] = {
      {"no SKIN entry", session(doc("{}")), {fallback, false}},
      {"SKIN without url, slim",
       session(doc(R"({"SKIN":{"metadata":{"model":"slim"}}})")),
       {fallback, true}},
      {"model in other case",
       session(doc(R"({"SKIN":{"url":")" + classic + R"(","metadata":{"model":"Slim"}}})")),
       {"https" + classic.substr(4), false}},
      {"url that is no text",
       session(doc(R"({"SKIN":{"url":5,"metadata":{"model":"slim"}}})")),
       {fallback, true}},
      {"every http:// upgraded",
       session(doc(R"({"SKIN":{"url":"http://a/b?m=http://c&n=https://d"}})")),
       {"https://a/b?m=https://c&n=https://d", false}},
      {"no properties", raw(R"({"id":"x","name":"y","properties":[]})"), {fallback, false}},
      {"value no text",
       raw(R"({"id":"x","properties":[{"name":"textures","value":5}]})"),
       {fallback, false}},
      {"value not Base64", raw(R"({"id":"x","properties":[{"value":"e30"}]})"), {fallback, false}},
      {"document with trailing text",
       raw(R"({"properties":[{"value":")" +
           world::base64_encode(doc(R"({"SKIN":{"url":"http://x/"}})") + " x") + R"("}]})"),
       {fallback, false}},
      {"document with trailing blanks",
       raw(R"({"properties":[{"value":")" +
           world::base64_encode(doc(R"({"SKIN":{"url":"http://x/"}})") + " \n") + R"("}]})"),
       {"https://x/", false}},
      {"session fails", world::text_reply(503, "down"), {fallback, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Scripting the same path again replaces the previous case's reply for this id.
    world->script(paths.session_profile + id, {c.reply});
    EXPECT_EQ(find_skin(account), c.want);
  }
}

// A 404, a body that is not a picture and an empty body each yield no texture, so the worker
// returns before the lock and the repaint.
TEST_F(SkinTest, FailedPictureKeepsThePreviousSkin) {
  auto previous =
      std::make_shared<const Texture>(Texture{"skin-Other", 64, 64, TextureFilter::Nearest, {}});
  const std::string path = world::skin_path(SkinModel::Classic);
  const world::Reply faults[] = {
      world::text_reply(404, "Not Found"),
      world::text_reply(200, "GIF89a but not really"),
      world::text_reply(200, ""),
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.body);
    // Reinstalled before each fault so every case starts from the same previous skin.
    lock_state(shared)->skin = Skin{previous, "Other", true};
    recorder->calls.clear();
    world->script(path, {fault});
    run(account::Offline{"Steve_64"});
    EXPECT_TRUE(recorder->snapshot().empty());  // no texture, no repaint
    auto locked = lock_state(shared);
    ASSERT_TRUE(locked->skin);
    EXPECT_EQ(locked->skin->texture, previous);
    EXPECT_EQ(locked->skin->owner, "Other");
    EXPECT_TRUE(locked->skin->slim);
  }
}

TEST_F(SkinTest, NewSkinReplacesTheOldOne) {
  auto previous =
      std::make_shared<const Texture>(Texture{"skin-Other", 64, 64, TextureFilter::Nearest, {}});
  // The weak pointer expires only when the last strong reference goes; moving previous in leaves
  // the record holding the only one.
  std::weak_ptr<const Texture> watch = previous;
  lock_state(shared)->skin = Skin{std::move(previous), "Other", true};
  run(account::Offline{"Steve_64"});
  auto locked = lock_state(shared);
  EXPECT_EQ(locked->skin->owner, "Steve_64");
  EXPECT_FALSE(locked->skin->slim);
  // Expiry proves that overwriting the record's skin dropped the old handle and with it the
  // texture.
  EXPECT_TRUE(watch.expired()) << "the replaced texture is released with its handle";
}

}  // namespace
}  // namespace corvind::auth
