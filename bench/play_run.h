// A play run as the benchmarks time it: play_worker from its start to the
// game started, with an offline account, the statuses it reported noted.
// Called from the benchmark's main thread; the run's own threads report into
// Reports through the shared state's repaint hook.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "play/run.h"
#include "timing.h"
#include "world/game_world.h"
#include "world/mods_world.h"

namespace corvind::bench {

inline void fresh(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
}

// Counts the batches' progress reports: none means no file was fetched, and
// so none hashed (files already present are neither fetched nor verified).
// Also notes when each kind of status first appeared, to show where a run
// spends its time.
struct Reports {
  std::mutex lock;  // guards everything below
  std::size_t progress = 0;
  Clock::time_point start = Clock::now();
  std::vector<std::pair<std::string, double>> phases;  // status kind, seconds since start
};

struct Run {
  double wall = 0;
  std::string error;
};

inline Run play(const std::filesystem::path& data, const corvind::SharedHandle& shared,
                Reports& reports) {
  auto gui = std::make_shared<corvind::GuiContext>();
  // Status reports ask for a repaint with the record locked: read it as it is.
  gui->request_repaint = [&] {
    const std::string& status = shared->state.status;
    const std::string kind = status.substr(0, status.find(" ("));
    std::lock_guard<std::mutex> hold(reports.lock);
    if (kind != status) ++reports.progress;
    if (reports.phases.empty() || reports.phases.back().first != kind)
      reports.phases.emplace_back(kind, seconds_since(reports.start));
  };
  corvind::play::PlayJob job{
      data, corvind::account::Offline{"Vandrelle"}, std::nullopt, shared, gui, {}, 4096, false};
  const auto start = Clock::now();
  reports.start = start;
  corvind::play::play_worker(std::move(job));
  Run run{seconds_since(start), {}};
  auto locked = corvind::lock_state(shared);
  if (!locked->launched) run.error = locked->error.value_or("not launched");
  locked->launched = false;
  return run;
}

// What the play benchmarks serve: the game of realistic shape with the pack's
// loader, and the generated pack of about 200 mods.
struct ServedPlay {
  world::ServedGame game;
  world::ServedModPack pack;
};

inline Result<ServedPlay> serve_realistic_play(world::World& world) {
  world::GameShape shape = world::realistic_game();
  shape.loader = "0.16.13";  // the pack's
  auto game = world::serve_game(world, shape);
  if (!game) return std::unexpected(game.error());
  auto pack = world::serve_mod_pack(world, world::realistic_mod_pack());
  if (!pack) return std::unexpected(pack.error());
  return ServedPlay{std::move(*game), std::move(*pack)};
}

}  // namespace corvind::bench
