/*
 * Request routing for the world. Every request from the HTTP server goes through
 * World::Impl::dispatch, which logs it and picks an answer from four tables under one mutex. The
 * order is a scripted reply for the exact path, then an exact route, then a fixed file for GET or
 * HEAD, then the longest matching prefix route, and otherwise a 404. The registration calls and
 * the request log share that mutex with dispatch, so tests may change the tables while the server
 * runs. start wires dispatch and the refusal counter into the server hooks.
 */
#include "world/world.h"

#include <deque>
#include <map>
#include <mutex>

#include "core/text.h"
#include "world/http_server.h"

namespace corvind::world {

namespace {

// The case fold is ASCII only: bytes outside 'A'..'Z' are compared as they are.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// Outside the anonymous namespace: World::Impl, which has external linkage,
// holds routes.
namespace detail {
struct Route {
  std::string method;  // "*" for any
  Handler handler;
};
}  // namespace detail
using detail::Route;

// A linear scan that returns the first match, so for a repeated header the earliest value wins.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return std::nullopt;
}

struct World::Impl {
  detail::Server server;

  mutable std::mutex lock;  // guards everything below; never held while a handler runs
  std::map<std::string, Reply, std::less<>> files;                  // by exact path, bodies shared
  std::map<std::string, std::vector<Route>, std::less<>> routes;    // by exact path
  std::map<std::string, std::vector<Route>, std::less<>> prefixes;  // by prefix
  std::map<std::string, std::deque<Reply>, std::less<>> scripts;    // by exact path
  // The number of connections still to reset on accept; the refuse_next hook counts it down.
  int refuse = 0;
  // Every dispatched request, in arrival order, whether it was scripted, routed or ended in a 404.
  std::vector<Request> log;
  // The last id handed out by redirect_chain; it starts at 0, so the first chain gets 1.
  int chain_id = 0;

  // Picks the answer under the lock; a handler found is run after it is released.
  Reply dispatch(const Request& req) {
    Handler handler;
    {
      std::lock_guard<std::mutex> hold(lock);
      // The request is logged before an answer is chosen, so count() includes requests that end in
      // a 404.
      log.push_back(req);
      // Scripts come before everything else and ignore the method. A queue that has run empty
      // keeps its key and falls through to the tables.
      if (auto s = scripts.find(req.path); s != scripts.end() && !s->second.empty()) {
        Reply r = std::move(s->second.front());
        s->second.pop_front();
        return r;
      }
      handler = pick(routes, req.path, req.method, /*prefix=*/false);
      // An exact route beats a file at the same path. Files answer only GET and HEAD, so a POST to
      // a file path goes on to the prefix routes or to a 404.
      if (!handler && (req.method == "GET" || req.method == "HEAD")) {
        // This returns a copy of the stored Reply; copying the shared_body pointer does not copy
        // its bytes.
        if (auto f = files.find(req.path); f != files.end()) return f->second;
      }
      if (!handler) handler = pick(prefixes, req.path, req.method, /*prefix=*/true);
    }
    // The handler runs with the lock released, so it may call back into the World (route,
    // requests) without deadlocking on the mutex.
    if (handler) return handler(req);
    return text_reply(404, "Not Found");
  }

  // The route for this method, else for "*"; HEAD falls back to GET's route
  // (the server then drops the body). For prefixes the longest match wins.
  static Handler pick(const std::map<std::string, std::vector<Route>, std::less<>>& table,
                      const std::string& path, const std::string& method, bool prefix) {
    // The order of preference is the exact method, then "*", then a GET route for HEAD; the
    // nullptr slot skips that third try for other methods.
    auto choose = [&](const std::vector<Route>& list) -> Handler {
      for (const char* want : {method.c_str(), "*", method == "HEAD" ? "GET" : nullptr}) {
        if (!want) continue;
        for (const auto& r : list)
          if (r.method == want) return r.handler;
      }
      return {};
    };
    if (!prefix) {
      auto it = table.find(path);
      return it == table.end() ? Handler{} : choose(it->second);
    }
    Handler best;
    std::size_t best_len = 0;
    for (const auto& [p, list] : table) {
      // This skips prefixes the path does not start with, and any no longer than the best so far.
      // For example, with GET routes at "/a/" and "/a/b/" and the path "/a/b/c", map order sets
      // best_len to 3 and then to 5. A longer prefix with no route for this method does not
      // displace a shorter one that has one.
      if (path.compare(0, p.size(), p) != 0 || (best && p.size() <= best_len)) continue;
      if (Handler h = choose(list)) {
        best = std::move(h);
        best_len = p.size();
      }
    }
    return best;
  }
};

World::World() : impl_(std::make_unique<Impl>()) {}

World::~World() {
  detail::stop_server(impl_->server);
}

std::unique_ptr<World> World::start() {
  // The constructor is private, so this uses new rather than make_unique.
  std::unique_ptr<World> world(new World());
  Impl* impl = world->impl_.get();
  detail::ServerHooks hooks;
  // The hooks capture the raw Impl pointer, which lives as long as the World that owns it.
  hooks.dispatch = [impl](const Request& req) { return impl->dispatch(req); };
  hooks.refuse_next = [impl] {
    std::lock_guard<std::mutex> hold(impl->lock);
    // This answers true at most `refuse` times in total, counting down with each connection it
    // refuses.
    if (impl->refuse <= 0) return false;
    --impl->refuse;
    return true;
  };
  // A failed start yields nullptr, which ScopedWorld tests through its operator bool.
  if (!detail::start_server(impl->server, std::move(hooks))) return nullptr;
  return world;
}

int World::port() const {
  return impl_->server.port;
}

std::string World::url(std::string_view path) const {
  return format("http://127.0.0.1:{}{}", impl_->server.port, path);
}

void World::file(const std::string& path, std::string body, std::string content_type) {
  // The string is wrapped once in a shared pointer, so the stored Reply and every copy that
  // dispatch returns share one body.
  file(path, std::make_shared<const std::string>(std::move(body)), std::move(content_type));
}

void World::file(const std::string& path, std::shared_ptr<const std::string> body,
                 std::string content_type) {
  Reply r;
  r.shared_body = std::move(body);
  r.content_type = std::move(content_type);
  std::lock_guard<std::mutex> hold(impl_->lock);
  // A later call for the same path replaces the earlier file.
  impl_->files[path] = std::move(r);
}

void World::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto& list = impl_->routes[path];
  // Each path keeps one route per method: registering the same method again replaces its handler
  // and leaves the other methods in place.
  std::erase_if(list, [&](const Route& r) { return r.method == method; });
  list.push_back({method, std::move(handler)});
}

void World::route_prefix(const std::string& method, const std::string& prefix, Handler handler) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto& list = impl_->prefixes[prefix];
  // The same replacement rule as route, keyed by the prefix string.
  std::erase_if(list, [&](const Route& r) { return r.method == method; });
  list.push_back({method, std::move(handler)});
}

void World::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto& queue = impl_->scripts[path];
  // Replies are appended behind whatever is still queued, so two calls are answered in call order.
  for (auto& r : replies) queue.push_back(std::move(r));
}

void World::redirect_chain(const std::string& from, int hops, const std::string& to) {
  int id;
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    // The id is taken under the lock, which is then released because route below locks on its own.
    id = ++impl_->chain_id;
  }
  // Intermediate hops live under a path of their own per chain, so two chains
  // never share a hop.
  std::string current = from;
  for (int i = 1; i <= hops; ++i) {
    // For example, from "/a" with hops 3, to "/z" and id 2, the chain runs "/a" to "/redirect/2/1"
    // to "/redirect/2/2" to "/z". With hops of 0 or less, no route is added.
    const std::string next = i == hops ? to : format("/redirect/{}/{}", id, i);
    // The route is for "*", so every method is redirected; `next` is copied into the handler.
    route("*", current, [next](const Request&) { return redirect_reply(next); });
    current = next;
  }
}

void World::refuse_connections(int count) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->refuse += count;
}

std::size_t World::connections() const {
  // This reads the server's atomic counter without taking the lock.
  return impl_->server.accepted.load();
}

std::vector<Request> World::requests() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // The log is returned by copy, so the caller can read it while requests keep arriving.
  return impl_->log;
}

std::size_t World::count(std::string_view path) const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  std::size_t n = 0;
  for (const auto& r : impl_->log) n += r.path == path;
  return n;
}

void World::clear_requests() {
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->log.clear();
}

int unused_port() {
  return detail::unused_port();
}

std::string raw_exchange(int port, const std::string& bytes) {
  const detail::Socket s = detail::connect_loopback(port);
  if (s == detail::kNoSocket) return "connect failed";
  // The flag is never set, so receiving goes on until the server closes the connection or it
  // fails.
  const std::atomic<bool> never{false};
  detail::send_both(s, bytes, {}, never);
  std::string out;
  char buf[4096];
  // The loop appends until receive returns 0 (the server closed) or -1.
  for (std::ptrdiff_t n; (n = detail::receive(s, buf, sizeof buf, never)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  detail::close_socket(s, /*reset=*/false);
  return out;
}

Endpoints World::endpoints() const {
  Endpoints e = default_endpoints();  // site name, relying parties, web site and app id stay
  const std::string base = url();
  // The version manifest and the runtime list share one prefix.
  e.version_manifest_host = base + "/mojang-meta";
  e.runtime_list_host = base + "/mojang-meta";
  e.asset_host = base + "/mojang-assets";
  e.fabric_meta = base + "/fabric-meta";
  e.fabric_maven = base + "/fabric-maven/";
  e.curseforge_files = base + "/curseforge";
  e.identity_platform = base + "/microsoft";
  e.xbox_user_auth = base + "/xbox-user";
  e.xsts = base + "/xsts";
  e.minecraft_services = base + "/minecraft-services";
  e.profile_api = base + "/mojang-api";
  e.session_service = base + "/mojang-session";
  e.default_skin =
      base + "/textures/texture/31f477eb1a7beee631c2ca64d06f8f68fa93a3386d04452ab27f43acdf1b60cb";
  e.asset_service = base;
  e.events_service = base + "/events";
  e.social_x = base + "/social/x";
  e.social_github = base + "/social/github";
  e.social_discord = base + "/social/discord";
  return e;
}

}  // namespace corvind::world
