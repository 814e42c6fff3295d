#include "play/run.h"

#include "auth/chain.h"
#include "core/text.h"
#include "game/install.h"
#include "pack/apply.h"
#include "pack/event.h"
#include "pack/resolve.h"
#include "play/launch.h"

namespace corvind::play {

namespace fs = std::filesystem;

namespace {

// The folders of a run: the install root is always the data folder; an event
// plays in a folder of its own under "events".
struct Folders {
  fs::path play;
  fs::path game;
  fs::path state_file;
};

Folders folders_for(const fs::path& data_dir, const std::optional<Event>& event) {
  const fs::path play = event ? pack::event_folder(data_dir, *event) : data_dir;
  return {play, play / "game", play / "pack-state.json"};
}

// The frame update stores a posted account and saves launcher.json, so every
// run saves it once. Like every report of a run, each posting asks for its
// frame while still holding the lock.
void post_account(const SharedHandle& shared, const GuiHandle& gui, const Account& account) {
  auto locked = lock_state(shared);
  locked->signed_in = account;
  if (gui) request_repaint(*gui);
}

void publish_optional_mods(const SharedHandle& shared, const GuiHandle& gui,
                           const pack::ResolvedPack& pack) {
  auto locked = lock_state(shared);
  locked->optional_mods = pack::shown_optional_mods(pack.optional);
  if (gui) request_repaint(*gui);
}

}  // namespace

Status run_play_pipeline(const PlayContext& c) {
  const StatusFn status = c.status;
  status("Verificando cuenta...", 0.0f);
  auto account = auth::refresh_account(c.account);
  if (!account) return fail(account.error());
  post_account(c.shared, c.status.gui, *account);

  std::optional<Event> event;
  if (c.event_code) {
    status("Verificando código del evento...", 0.0f);
    auto redeemed = pack::redeem_event(*c.event_code);
    if (!redeemed) return fail(redeemed.error());
    event = std::move(*redeemed);
  }

  status("Buscando actualizaciones...", 0.0f);
  const Folders folders = folders_for(c.data_dir, event);
  const pack::PackSource source =
      event ? pack::event_pack_source(*event) : pack::default_pack_source();
  auto resolved = pack::resolve_pack(source, folders.state_file);
  if (!resolved) return fail(resolved.error());
  publish_optional_mods(c.shared, c.status.gui, *resolved);

  auto installed = game::install_game(c.data_dir, resolved->minecraft, resolved->fabric, status);
  if (!installed) return fail(installed.error());

  if (Status synced =
          sync_mods(*resolved, c.optional, folders.game, folders.state_file, status, c.autoplay);
      !synced)
    return synced;

  return start_game(*installed, *account, event, c.data_dir, folders.game, c.ram_mb, status);
}

void play_worker(PlayJob job) {
  const StatusSink sink{job.shared, job.gui};
  const PlayContext context{sink,         job.account,  job.shared,   job.event_code,
                            job.data_dir, job.optional, job.autoplay, job.ram_mb};
  const Status outcome = run_play_pipeline(context);
  auto locked = lock_state(job.shared);
  locked->busy = false;
  if (outcome)
    locked->launched = true;
  else
    locked->error = one_line(outcome.error());
  // While still locked, so that the frame drawn next sees the whole report.
  if (job.gui) request_repaint(*job.gui);
}

}  // namespace corvind::play
