#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <stdexcept>

#include "host/listen_socket.h"

namespace host {
namespace {

void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
      throw std::runtime_error("the network functions of Windows are not available");
    }
  });
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

SocketHandle bind_loopback(int port, int backlog) {
  start_winsock();
  // Not inheritable, so a browser started from here cannot keep the port open.
  SOCKET socket =
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return -1;
  // No SO_REUSEADDR: on Windows it would let another socket take over the bound port. Without
  // it a second ploverly moves to a free port, and a restart after a crash still binds the
  // port (SO_EXCLUSIVEADDRUSE would refuse while the old connections are in TIME_WAIT).
  BOOL yes = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  const sockaddr_in address = loopback(port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket, backlog) != 0) {
    closesocket(socket);
    return -1;
  }
  u_long non_blocking = 1;
  ioctlsocket(socket, FIONBIO, &non_blocking);
  return static_cast<SocketHandle>(socket);
}

int local_port(SocketHandle socket) {
  sockaddr_in address{};
  int size = sizeof address;
  if (getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void close_socket(SocketHandle socket) { closesocket(static_cast<SOCKET>(socket)); }

void shut_down_socket(SocketHandle socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

bool something_listens(int port) {
  start_winsock();
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return true;
  const sockaddr_in address = loopback(port);
  bool listens =
      ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      WSAGetLastError() != WSAECONNREFUSED;
  closesocket(socket);
  return listens;
}

// Windows sets no per-process limit on sockets.
void allow_descriptors(std::size_t) {}

}  // namespace host
