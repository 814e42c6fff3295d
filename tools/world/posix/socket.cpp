#include "world/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text.h"

namespace corvind::world::detail {

namespace {
// Every Socket value this file creates is an int descriptor, so narrowing it back to int keeps it
// whole.
int fd_of(Socket s) {
  return static_cast<int>(s);
}
}  // namespace

Status open_listener(Listener& listener) {
  // The pipe is made before the socket, and every step stores its descriptor at once, so after any
  // early failure close_listener still finds and closes what was opened.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(format("pipe: {}", std::strerror(errno)));
  listener.wake_read = pipe_fds[0];
  listener.wake_write = pipe_fds[1];

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(format("socket: {}", std::strerror(errno)));
  listener.socket = fd;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Port 0 lets the kernel choose a free port, which is read back below with getsockname.
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1, never any other address
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail(format("bind 127.0.0.1: {}", std::strerror(errno)));
  if (::listen(fd, 512) != 0) return fail(format("listen: {}", std::strerror(errno)));
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  listener.port = ntohs(addr.sin_port);
  return {};
}

Socket accept_next(Listener& listener, const std::atomic<bool>& stopping) {
  // Both the listening socket and the wake pipe are polled with no timeout, so only a connection,
  // a wake byte or a signal ends the wait.
  pollfd fds[2] = {{fd_of(listener.socket), POLLIN, 0}, {fd_of(listener.wake_read), POLLIN, 0}};
  const int r = ::poll(fds, 2, -1);
  // A wake byte or a signal leaves fds[0] without POLLIN, so the call returns kNoSocket and the
  // caller decides from its flag.
  if (stopping.load() || r < 0 || !(fds[0].revents & POLLIN)) return kNoSocket;
  const int fd = ::accept4(fd_of(listener.socket), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return kNoSocket;
  // Nagle is turned off so that short heads and replies go out without waiting on an ACK.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void wake_listener(Listener& listener) {
  // wake_write stays kNoSocket until open_listener has made the pipe, and then there is nothing to
  // wake.
  if (listener.wake_write < 0) return;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(fd_of(listener.wake_write), &byte, 1);
}

void close_listener(Listener& listener) {
  // Each handle is closed only if set and is then reset to kNoSocket, so a second call closes
  // nothing twice.
  for (Socket* s : {&listener.socket, &listener.wake_read, &listener.wake_write}) {
    if (*s >= 0) ::close(fd_of(*s));
    *s = kNoSocket;
  }
}

std::ptrdiff_t receive(Socket s, char* buffer, std::size_t size, const std::atomic<bool>&) {
  // A stop shuts the socket down, which ends a blocked read by itself.
  for (;;) {
    // EINTR is retried, 0 passes through as the end of the stream, and any other error becomes -1.
    const ssize_t n = ::recv(fd_of(s), buffer, size, 0);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

// A blocked send wakes when the server's stop shuts the socket down.
bool send_both(Socket s, std::string_view a, std::string_view b, const std::atomic<bool>&) {
  // Both parts go out through one sendmsg with two iovecs, so a head and its body can leave in one
  // call; sendmsg only reads the buffers, despite the const_cast.
  iovec iov[2] = {{const_cast<char*>(a.data()), a.size()}, {const_cast<char*>(b.data()), b.size()}};
  int first = 0;
  while (first < 2) {
    // Empty parts are skipped before sending, so an empty `b` ends the loop right after `a`.
    if (iov[first].iov_len == 0) {
      ++first;
      continue;
    }
    msghdr msg{};
    msg.msg_iov = iov + first;
    msg.msg_iovlen = static_cast<decltype(msg.msg_iovlen)>(2 - first);
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error rather than a SIGPIPE that
    // would end the process.
    const ssize_t n = ::sendmsg(fd_of(s), &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // This step moves past the entries sent whole, then trims the partly sent one. For example,
    // with `a` of 10 bytes, `b` of 100 and n = 25, `a` is used up and 15 bytes are left. `first`
    // becomes 1, and `b` resumes 15 bytes in with 85 to go.
    auto left = static_cast<std::size_t>(n);
    while (first < 2 && left >= iov[first].iov_len) {
      left -= iov[first].iov_len;
      iov[first].iov_len = 0;
      ++first;
    }
    if (first < 2) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

void wait_for_peer_close(Socket s, const std::atomic<bool>& stopping) {
  char buf[4096];
  while (!stopping.load()) {
    // POLLRDHUP reports the peer's half-close even while its data is still unread.
    pollfd p{fd_of(s), POLLIN | POLLRDHUP, 0};
    const int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    const ssize_t n = ::recv(fd_of(s), buf, sizeof buf, 0);
    // A recv of 0 (an orderly close) or a real error ends the wait, EINTR loops again, and any
    // bytes read are dropped.
    if (n <= 0 && !(n < 0 && errno == EINTR)) return;
  }
}

void shut_down(Socket s) {
  ::shutdown(fd_of(s), SHUT_RDWR);
}

void close_socket(Socket s, bool reset) {
  if (reset) {
    // Linger on with a zero timeout makes close send RST and discard unsent data.
    linger l{1, 0};
    ::setsockopt(fd_of(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(fd_of(s));
}

Socket connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a failed connect the new descriptor is closed, so nothing is left open.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

// This binds port 0 to learn a free port and releases it at once, so the port is free only until
// something else takes it.
int unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace corvind::world::detail
