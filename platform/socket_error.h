#pragma once
// Socket error numbers and texts, shared by the UDP client's common part and the socket code
// of each system (udp_socket_posix.cpp, udp_socket_win32.cpp).
#include <string>

// The system's own text for a socket error number; empty when it has none.
std::string SystemSocketErrorText(int errorCode);

// The fixed texts of host not found, connection reset and message too long; else the system's.
std::string SocketErrorText(int errorCode);

[[noreturn]] void ThrowSocketError(int errorCode);
