// The socket side of the world: an HTTP/1.1 server on 127.0.0.1 with one thread
// per connection, keep-alive, Content-Length or chunked request bodies, gzip
// answers and the connection-level faults of Reply. World owns one of these and
// hands it the dispatch; nothing here knows about files, routes or scripts.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/result.h"
#include "world/socket.h"
#include "world/world.h"

namespace corvind::world::detail {

struct ServerHooks {
  // Called on the connection's thread for every complete request, without any
  // lock of the server held, so a handler may call back into the World.
  std::function<Reply(const Request&)> dispatch;
  // Asked once per accepted connection: true resets it before anything is read.
  std::function<bool()> refuse_next;
};

struct Server {
  ServerHooks hooks;
  Listener listener;
  int port = 0;
  std::thread acceptor;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> accepted{0};

  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex lock;            // guards open_fds and connections
  std::set<Socket> open_fds;  // sockets still open; stop() shuts each down
  std::list<Connection> connections;

  Server() = default;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();
};

// Binds 127.0.0.1 on a free port and starts accepting.
Status start_server(Server& server, ServerHooks hooks);
// Wakes every blocked connection (stalled ones included) and joins all threads.
void stop_server(Server& server);

}  // namespace corvind::world::detail
