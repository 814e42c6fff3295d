// For tests: a world started for one test, with the process's endpoints
// pointed at it until the scope ends, when the earlier endpoints come back.
#pragma once

#include <memory>

#include "core/endpoints.h"
#include "world/world.h"

namespace corvind::world {

struct ScopedWorld {
  std::unique_ptr<World> world = World::start();
  Endpoints saved = endpoints();

  ScopedWorld() {
    if (world) set_endpoints(world->endpoints());
  }
  ~ScopedWorld() { set_endpoints(saved); }
  ScopedWorld(const ScopedWorld&) = delete;
  ScopedWorld& operator=(const ScopedWorld&) = delete;

  explicit operator bool() const { return world != nullptr; }
  World* operator->() const { return world.get(); }
  World& operator*() const { return *world; }
};

}  // namespace corvind::world
