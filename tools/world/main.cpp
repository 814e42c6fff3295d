// corvind-world: runs the stand-in world on 127.0.0.1 until SIGINT or SIGTERM.
//
//   corvind-world [--endpoints FILE]
//
// Writes the endpoints JSON for CORVIND_ENDPOINTS to FILE (complete once it
// appears: it is written beside it and renamed) or, without the option, to
// standard output.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "world/auth_world.h"
#include "world/game_world.h"
#include "world/launcher_world.h"
#include "world/mods_world.h"
#include "world/pack_world.h"
#include "world/world.h"

namespace {

int usage() {
  std::cerr << "usage: corvind-world [--endpoints FILE]\n";
  return 2;
}

bool write_whole(const std::filesystem::path& target, const std::string& text) {
  const std::filesystem::path part = target.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, target, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> endpoints_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--endpoints" && i + 1 < argc) {
      endpoints_file = argv[++i];
    } else {
      return usage();
    }
  }

  // Block the stop signals before any server thread exists, so that they all
  // inherit the mask and only sigwait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto world = corvind::world::World::start();
  if (!world) {
    std::cerr << "corvind-world: cannot listen on 127.0.0.1\n";
    return 1;
  }
  // Every service at once: the sign-in chain, the game of the real fixture pack
  // (its Minecraft and Fabric versions), the generated pack whose jars the world
  // serves as the default pack (a play run needs no outside host), the real
  // austere pack as it is under "/austere/", and the launcher's own documents
  // (the published version is this one: no update).
  corvind::world::serve_auth(*world);
  corvind::world::serve_release(*world, "0.0.4", "");
  corvind::world::serve_ads(*world);
  if (auto served = corvind::world::serve_mod_pack(*world); !served)
    std::cerr << "corvind-world: no default pack served: " << served.error() << "\n";
  // Event codes. VERANO, for the event dialog, and NUEVO, for a name beyond
  // Latin-1: their pack is the default pack, their picture the left ad's.
  corvind::Event summer;
  summer.id = "verano";
  summer.name = "Torneo de verano";
  summer.image = world->url("/launcher/ads/left.png");
  summer.url = "https://corvind.invalid/verano";
  summer.pack.url = world->url("/pack/pack.toml");
  corvind::Event new_year = summer;
  new_year.id = "nuevo";
  new_year.name = "Año Nuevo — Świąteczny ★";
  new_year.url = "https://corvind.invalid/nuevo";
  // And DOCENA, whose pack holds a dozen optional mods: more than the options
  // overlay shows at once.
  corvind::Event dozen;
  dozen.id = "docena";
  dozen.name = "Doce mods";
  dozen.pack.url = world->url("/docena/pack.toml");
  corvind::world::serve_pack_files(*world, corvind::world::pack_with_a_dozen_optionals(),
                                   "/docena/");
  corvind::world::serve_redeem(*world, {{"VERANO", corvind::world::event_reply(summer)},
                                        {"NUEVO", corvind::world::event_reply(new_year)},
                                        {"DOCENA", corvind::world::event_reply(dozen)}});
  corvind::world::GameShape game;
  game.loader = "0.16.13";
  if (auto served = corvind::world::serve_game(*world, game); !served)
    std::cerr << "corvind-world: no game served: " << served.error() << "\n";
  const std::filesystem::path pack = std::filesystem::path(CORVIND_FIXTURES) / "packs" / "austere";
  if (auto served = corvind::world::serve_pack(*world, pack, "/austere/"); !served)
    std::cerr << "corvind-world: no austere pack served: " << served.error() << "\n";

  const std::string json = corvind::world::endpoints_json(world->endpoints());
  if (endpoints_file) {
    if (!write_whole(*endpoints_file, json)) {
      std::cerr << "corvind-world: cannot write " << endpoints_file->string() << "\n";
      return 1;
    }
  } else {
    std::cout << json << std::flush;
  }
  std::cerr << "corvind-world: serving " << world->url() << "\n";

  int received = 0;
  sigwait(&stop, &received);
  world.reset();
  return 0;
}
