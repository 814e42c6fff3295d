// The few socket operations the world's HTTP server needs, with a POSIX side
// (posix/socket.cpp) and a Winsock side (win32/socket.cpp), so that the same
// server runs in the Windows test programs under wine. Only 127.0.0.1 is ever
// bound. Every call may come from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/result.h"

namespace corvind::world::detail {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// The listening socket and whatever its side needs to wake a blocked accept.
struct Listener {
  Socket socket = kNoSocket;
  int port = 0;
  Socket wake_read = kNoSocket;  // POSIX: the pipe the acceptor also polls
  Socket wake_write = kNoSocket;
};

// Binds 127.0.0.1 on a free port and listens.
Status open_listener(Listener& listener);
// The next accepted connection (TCP_NODELAY set), or kNoSocket when there is
// none this time (an error, a signal, or stop_listener was called: the caller
// checks its stop flag).
Socket accept_next(Listener& listener, const std::atomic<bool>& stopping);
// Makes a waiting accept_next return.
void wake_listener(Listener& listener);
void close_listener(Listener& listener);

// Some bytes into `buffer`: their count, 0 at the end of the stream, -1 on an
// error or once `stopping` is set.
std::ptrdiff_t receive(Socket s, char* buffer, std::size_t size, const std::atomic<bool>& stopping);
// Sends `a` then `b` whole; false when the connection fails or once `stopping`
// is set, so that a peer that neither reads nor closes cannot hold a sender
// past the server's stop.
bool send_both(Socket s, std::string_view a, std::string_view b,
               const std::atomic<bool>& stopping);
// Returns once the peer has closed its side, the connection failed, or
// `stopping` is set; what the peer still sends is read and dropped.
void wait_for_peer_close(Socket s, const std::atomic<bool>& stopping);
// Ends both directions so that whatever waits on the socket wakes up; the
// socket itself stays open for its owner to close.
void shut_down(Socket s);
// With `reset` the peer sees a connection reset rather than an orderly end.
void close_socket(Socket s, bool reset);

// For tests acting as clients: a connection to 127.0.0.1:port (kNoSocket when
// refused), and a port that nothing listens on (bound, read, released).
Socket connect_loopback(int port);
int unused_port();

}  // namespace corvind::world::detail
