// Winsock side. A stop cannot be relied on to wake a thread blocked in a
// Winsock call on another thread, so every wait here is a poll of at most
// kStopCheck that looks at the stop flag between rounds.
#include "world/socket.h"

// clang-format off
// winsock2.h before windows.h, which would pull in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>

#include "core/text.h"

namespace corvind::world::detail {

namespace {

constexpr int kStopCheck = 50;  // milliseconds

SOCKET sock(Socket s) {
  return static_cast<SOCKET>(s);
}

std::string wsa_text(const char* what) {
  return format("{}: error {}", what, WSAGetLastError());
}

bool would_block() {
  return WSAGetLastError() == WSAEWOULDBLOCK;
}

// Ready to read (or closed, or failed) within one round; -1 when polling failed.
int wait_readable(Socket s) {
  WSAPOLLFD p{sock(s), POLLRDNORM, 0};
  const int r = WSAPoll(&p, 1, kStopCheck);
  if (r <= 0) return r;
  return 1;
}

int start_winsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started;
}

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1, never any other address
  return addr;
}

SOCKET new_socket() {
  // Not inherited: a test's child process must not keep the world's port open.
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

Status open_listener(Listener& listener) {
  if (const int started = start_winsock(); started != 0)
    return fail(format("WSAStartup: error {}", started));

  const SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return fail(wsa_text("socket"));
  listener.socket = static_cast<Socket>(s);
  sockaddr_in addr = loopback(0);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return fail(wsa_text("bind 127.0.0.1"));
  if (::listen(s, 512) != 0) return fail(wsa_text("listen"));
  int len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  listener.port = ntohs(addr.sin_port);
  return {};
}

Socket accept_next(Listener& listener, const std::atomic<bool>& stopping) {
  for (;;) {
    if (stopping.load()) return kNoSocket;
    const int ready = wait_readable(listener.socket);
    if (ready < 0) return kNoSocket;
    if (ready == 0) continue;
    const SOCKET s = ::accept(sock(listener.socket), nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoSocket;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    const BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    // Non-blocking, so that sending waits in rounds too (see send_both).
    u_long non_blocking = 1;
    ::ioctlsocket(s, FIONBIO, &non_blocking);
    return static_cast<Socket>(s);
  }
}

void wake_listener(Listener&) {
  // accept_next sees the stop flag within one round.
}

void close_listener(Listener& listener) {
  if (listener.socket != kNoSocket) ::closesocket(sock(listener.socket));
  listener.socket = kNoSocket;
}

std::ptrdiff_t receive(Socket s, char* buffer, std::size_t size,
                       const std::atomic<bool>& stopping) {
  for (;;) {
    if (stopping.load()) return -1;
    const int ready = wait_readable(s);
    if (ready < 0) return -1;
    if (ready == 0) continue;
    const int n = ::recv(sock(s), buffer, static_cast<int>(size), 0);
    if (n < 0 && would_block()) continue;
    return n < 0 ? -1 : n;
  }
}

// A blocking send to a peer that has stopped reading can stay blocked under
// wine even after the peer closed its end; the server's sockets are therefore
// non-blocking and a full buffer is waited on in rounds that look at the stop
// flag. A client's socket (connect_loopback) blocks as usual.
bool send_both(Socket s, std::string_view a, std::string_view b,
               const std::atomic<bool>& stopping) {
  for (std::string_view part : {a, b}) {
    while (!part.empty()) {
      if (stopping.load()) return false;
      const int chunk = static_cast<int>(std::min<std::size_t>(part.size(), 1 << 20));
      const int n = ::send(sock(s), part.data(), chunk, 0);
      if (n > 0) {
        part.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || !would_block()) return false;
      WSAPOLLFD p{sock(s), POLLWRNORM, 0};
      if (WSAPoll(&p, 1, kStopCheck) < 0) return false;
    }
  }
  return true;
}

void wait_for_peer_close(Socket s, const std::atomic<bool>& stopping) {
  char buf[4096];
  while (!stopping.load()) {
    WSAPOLLFD p{sock(s), POLLRDNORM, 0};
    const int r = WSAPoll(&p, 1, kStopCheck);
    if (r < 0) return;
    if (r == 0) continue;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
    const int n = ::recv(sock(s), buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && !would_block())) return;
  }
}

void shut_down(Socket s) {
  ::shutdown(sock(s), SD_BOTH);
}

void close_socket(Socket s, bool reset) {
  if (reset) {
    linger l{1, 0};
    ::setsockopt(sock(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  }
  ::closesocket(sock(s));
}

Socket connect_loopback(int port) {
  if (start_winsock() != 0) return kNoSocket;
  const SOCKET s = new_socket();
  if (s == INVALID_SOCKET) return kNoSocket;
  const sockaddr_in addr = loopback(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<Socket>(s);
}

int unused_port() {
  if (start_winsock() != 0) return 0;
  const SOCKET s = new_socket();
  sockaddr_in addr = loopback(0);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::closesocket(s);
  return ntohs(addr.sin_port);
}

}  // namespace corvind::world::detail
