// The loopback server's sockets: descriptors on Linux, Winsock SOCKETs on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Wide enough for either kind; -1 when there is none.
using SocketHandle = std::intptr_t;

// A listening socket on 127.0.0.1:`port` (0 = any free port), or -1 when the port cannot be had.
// It is never shared with another program: a second ploverly moves to another port instead, and
// programs started from here do not inherit it.
SocketHandle bind_loopback(int port, int backlog);
int local_port(SocketHandle socket);
void close_socket(SocketHandle socket);
// Ends both directions; whoever owns the socket still closes it.
void shut_down_socket(SocketHandle socket);
// True unless a connection to 127.0.0.1:`port` is refused.
bool something_listens(int port);
// Lets the process hold `wanted` open sockets where the platform limits it.
void allow_descriptors(std::size_t wanted);

}  // namespace host
