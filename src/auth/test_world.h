// For the sign-in tests: a stand-in world serving the sign-in services, with the
// process's endpoints pointed at it for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/endpoints.h"
#include "world/auth_world.h"
#include "world/world.h"

namespace corvind::auth::testing {

struct AuthWorldTest : ::testing::Test {
  std::unique_ptr<world::World> world;
  world::AuthPaths paths;
  world::AuthSetup setup;

  // Tests that change `setup` call this again before the code under test runs.
  void start(const world::AuthSetup& with = {}) {
    setup = with;
    world = world::World::start();
    set_endpoints(world->endpoints());
    world::serve_auth(*world, setup);
    paths = world::auth_paths(*world);
  }
  void SetUp() override { start(); }
  void TearDown() override { set_endpoints(default_endpoints()); }

  // Paths of every request received, in order.
  std::vector<std::string> request_paths() const {
    std::vector<std::string> out;
    for (const auto& r : world->requests()) out.push_back(r.path);
    return out;
  }
  // Bodies of the requests of `path`, in order.
  std::vector<std::string> bodies(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : world->requests())
      if (r.path == path) out.push_back(r.body);
    return out;
  }
};

}  // namespace corvind::auth::testing
