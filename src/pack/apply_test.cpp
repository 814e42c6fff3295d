/*
 * Tests of the event and default-pack jobs against a scoped local server that serves two packs,
 * each with one optional mod, and an event picture. Each test gets a fresh temporary data folder,
 * a fresh shared state and a recording GUI. The recording GUI counts every repaint asked for while
 * the shared lock is held, and TearDown requires that count to be zero. The tests check which
 * SharedState slots each job changes on success and on failure, and that pack resolution reads the
 * play folder's pack-state.json without writing into it.
 */
#include "pack/apply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>

#include "core/endpoints.h"
#include "core/testing/gui_recorder.h"
#include "core/text.h"
#include "pack/state.h"
#include "world/auth_world.h"
#include "world/pack_world.h"
#include "world/scoped_world.h"

namespace corvind::pack {
namespace {

namespace fs = std::filesystem;

using world::pack_with_optional;

class Apply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_);
    // The per-process counter keeps folder names distinct between tests in one run. The random
    // number keeps them apart between runs that share the temporary directory.
    static std::atomic<int> n{0};
    data_ = fs::temp_directory_path() / format("corvind-apply-{}-{}", std::random_device{}(), n++);
    fs::create_directories(data_);
    shared_ = make_shared_state();
    recorder_ = std::make_shared<testing::GuiRecorder>();
    // Every repaint must be asked for with the shared record unlocked.
    recorder_->on_repaint = [this] {
      // If the lock can be taken, nobody held it when the repaint was asked for, so it is released
      // at once; a failed try counts as a repaint made under the lock.
      if (shared_->lock.try_lock())
        shared_->lock.unlock();
      else
        locked_repaints_++;
    };
    gui_ = testing::recording_gui(recorder_);

    // The default pack is served at its usual place and the event's pack under /ev/summer/, with
    // differently named mods. An assertion on optional_mods therefore tells which pack was
    // resolved.
    world::serve_pack_files(*world_, pack_with_optional("default-mod"));
    world::serve_pack_files(*world_, pack_with_optional("event-mod"), "/ev/summer/");
    // A decodable PNG; the redeem test later expects its texture to be 64 wide.
    world_->file("/img/summer.png", world::skin_png(world::SkinModel::Classic));
  }
  void TearDown() override {
    EXPECT_EQ(locked_repaints_, 0);
    fs::remove_all(data_);
  }

  // The image is a parameter so one builder covers the cases with a picture, without one, and with
  // a broken one; the pack always points at the /ev/summer/ pack.
  Event summer(std::optional<std::string> image) const {
    Event e{"summer", "Verano", std::move(image), {}, {}, {}, {}};
    e.pack.url = world_->url("/ev/summer/pack.toml");
    return e;
  }
  // The list a resolved pack_with_optional(mod) is expected to give: one entry keyed
  // "mods/<mod>.jar", described "opcional", not on by default.
  std::map<std::string, Optional> mods_of(const std::string& mod) const {
    return {{"mods/" + mod + ".jar", Optional{mod, "opcional", false}}};
  }
  // A state the user sees before the job: an earlier event and its list.
  void seed_previous() {
    auto s = lock_state(shared_);
    // The earlier event has no texture, so the second member of the pair is nullopt.
    s->event.emplace(Event{"old", "Viejo", {}, {}, {}, {}, {}}, std::nullopt);
    s->optional_mods = mods_of("old-mod");
    s->redeemed_code = std::nullopt;
  }

  world::ScopedWorld world_;  // endpoints point at it for the test
  fs::path data_;
  SharedHandle shared_;
  std::shared_ptr<testing::GuiRecorder> recorder_;
  GuiHandle gui_;
  std::atomic<int> locked_repaints_{0};
};

// The whole success path. The dialog's busy flag and status are cleared, no error is set, the code
// is recorded, and the event carries its texture "event-summer". The list comes from the event's
// pack, and exactly one texture is uploaded.
TEST_F(Apply, RedeemedCodeShowsTheEventWithItsPictureAndMods) {
  world::serve_redeem(*world_,
                      {{"VERANO", world::event_reply(summer(world_->url("/img/summer.png")))}});
  {
    auto s = lock_state(shared_);
    s->busy = true;
    s->status = "Verificando código...";
  }
  redeem_worker(RedeemJob{"VERANO", data_, shared_, gui_});

  auto s = lock_state(shared_);
  EXPECT_FALSE(s->busy);
  EXPECT_EQ(s->status, "");
  EXPECT_FALSE(s->error);
  EXPECT_EQ(s->redeemed_code, "VERANO");
  ASSERT_TRUE(s->event);
  EXPECT_EQ(s->event->first, summer(world_->url("/img/summer.png")));
  ASSERT_TRUE(s->event->second);
  EXPECT_EQ((*s->event->second)->name, "event-summer");
  EXPECT_EQ((*s->event->second)->width, 64);
  EXPECT_EQ(s->optional_mods, mods_of("event-mod"));
  s.guard.unlock();

  const auto textures = recorder_->textures();
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0]->name, "event-summer");
  EXPECT_GE(recorder_->repaints(), 2u);
  // Resolution only reads pack-state.json; nothing is written into the play folder.
  EXPECT_FALSE(fs::exists(data_ / "events"));
}

// Resolution should trust an existing pack-state.json whose recorded hash matches the index. The
// list then comes from the cached entry ("Cached", on by default), and the metafile is never
// requested.
TEST_F(Apply, EventResolutionReadsTheEventsOwnPackState) {
  // What a play run of the event would have left: the metafile is then not fetched.
  const auto pack = pack_with_optional("event-mod");
  const std::string& index = pack.at("index.toml");
  // Finds the first `hash = "` after the metafile's path in index.toml. Adding 8, the length of
  // `hash = "`, lands on the hash's first character; the next 64 characters are the recorded hash.
  const auto hash_at = index.find("hash = \"", index.find("mods/event-mod.pw.toml")) + 8;
  Metas metas;
  metas["mods/event-mod.pw.toml"] = {
      index.substr(hash_at, 64),
      Entry{"mods/cached.jar", "u", "sha1", "h", false, Optional{"Cached", "", true}}};
  fs::create_directories(data_ / "events" / "summer");
  std::ofstream(data_ / "events" / "summer" / "pack-state.json", std::ios::binary)
      << pack_state_to_json(State{metas, {}});

  apply_event(shared_, gui_, summer(std::nullopt), data_);
  EXPECT_EQ(world_->count("/ev/summer/mods/event-mod.pw.toml"), 0u);
  EXPECT_EQ(lock_state(shared_)->optional_mods,
            (std::map<std::string, Optional>{{"mods/cached.jar", Optional{"Cached", "", true}}}));
}

// A missing image field means no request for the picture and no texture, yet the event is shown
// and its pack's mods are listed.
TEST_F(Apply, EventIsShownEvenWithoutPictureOrPack) {
  apply_event(shared_, gui_, summer(std::nullopt), data_);
  EXPECT_TRUE(recorder_->textures().empty());
  EXPECT_EQ(world_->count("/img/summer.png"), 0u);
  {
    auto s = lock_state(shared_);
    ASSERT_TRUE(s->event);
    EXPECT_FALSE(s->event->second);
    EXPECT_EQ(s->optional_mods, mods_of("event-mod"));
  }

  // A picture that answers 404, or bytes that are no picture: no texture, mods still listed.
  world_->file("/img/not-a-picture.png", "GIF89a nonsense");
  for (const char* path : {"/img/missing.png", "/img/not-a-picture.png"}) {
    // Reseeding the old list before each case proves that the asserted list was freshly resolved
    // from the event's pack, not left over from the previous iteration.
    seed_previous();
    apply_event(shared_, gui_, summer(world_->url(path)), data_);
    auto s = lock_state(shared_);
    ASSERT_TRUE(s->event);
    EXPECT_EQ(s->event->first.id, "summer");
    EXPECT_FALSE(s->event->second) << path;
    EXPECT_EQ(s->optional_mods, mods_of("event-mod")) << path;
  }
  EXPECT_TRUE(recorder_->textures().empty());

  // A pack that cannot be resolved: the event shows, the previous list stays.
  seed_previous();
  Event broken = summer(std::nullopt);
  broken.pack.url = world_->url("/ev/nowhere/pack.toml");
  apply_event(shared_, gui_, broken, data_);
  auto s = lock_state(shared_);
  EXPECT_EQ(s->event->first, broken);
  EXPECT_EQ(s->optional_mods, mods_of("old-mod"));
}

// serve_redeem with no codes makes "NOPE" unknown, which gives "Código no válido.". Only error,
// busy and status change; the earlier code, event and list survive, and exactly one repaint is
// asked for.
TEST_F(Apply, FailedRedemptionLeavesEverythingButTheErrorAsItWas) {
  world::serve_redeem(*world_, {});
  seed_previous();
  {
    auto s = lock_state(shared_);
    s->busy = true;
    s->status = "Verificando código...";
    s->redeemed_code = "EARLIER";
  }
  redeem_worker(RedeemJob{"NOPE", data_, shared_, gui_});
  auto s = lock_state(shared_);
  EXPECT_FALSE(s->busy);
  EXPECT_EQ(s->status, "");
  EXPECT_EQ(s->error, "Código no válido.");
  EXPECT_EQ(s->redeemed_code, "EARLIER");
  EXPECT_EQ(s->event->first.id, "old");
  EXPECT_EQ(s->optional_mods, mods_of("old-mod"));
  EXPECT_EQ(recorder_->repaints(), 1u);
}

// The default-pack job writes only optional_mods; busy, status and error set by some other task
// are left as they were.
TEST_F(Apply, ReturnToTheDefaultPackRelistsItsModsAndTouchesNothingElse) {
  seed_previous();
  {
    auto s = lock_state(shared_);
    s->busy = true;
    s->status = "otra tarea";
    s->error = "un error";
  }
  default_pack_worker(DefaultPackJob{data_, shared_, gui_});
  auto s = lock_state(shared_);
  EXPECT_EQ(s->optional_mods, mods_of("default-mod"));
  EXPECT_TRUE(s->busy);
  EXPECT_EQ(s->status, "otra tarea");
  EXPECT_EQ(s->error, "un error");
  EXPECT_EQ(s->event->first.id, "old");  // "Quitar evento" itself clears the event, not this job
  s.guard.unlock();

  // A default pack that fails to resolve keeps the list as it was.
  world_->script(world::pack_file_path("/pack/", "pack.toml"), {world::text_reply(503, "")});
  refresh_pack_state(shared_, gui_, default_pack_source(), data_);
  EXPECT_EQ(lock_state(shared_)->optional_mods, mods_of("default-mod"));
}

// Names and descriptions come from the pack's host: the overlay gets them as
// one bounded line each (the tooltip's shorter), the rest of the entry whole.
TEST(ShownOptionalMods, BoundsNamesAndDescriptions) {
  const std::string name = "Sodium\n" + std::string(5000, 'n');
  const std::string description(5000, 'd');
  const auto shown = shown_optional_mods({{"mods/a.jar", Optional{name, description, true}},
                                          {"mods/b.jar", Optional{"Iris", "Shaders", false}}});
  ASSERT_EQ(shown.size(), 2u);
  const Optional& a = shown.at("mods/a.jar");
  EXPECT_EQ(a.name, one_line(name));
  EXPECT_TRUE(a.name.starts_with("Sodium nnn"));
  EXPECT_EQ(a.description, std::string(97, 'd') + "...");
  EXPECT_TRUE(a.default_);
  EXPECT_EQ(shown.at("mods/b.jar"), (Optional{"Iris", "Shaders", false}));
}

}  // namespace
}  // namespace corvind::pack
