#pragma once
// The one exception of the socket code: a socket error's number, its text and the message
// "Socket Error # N", CR LF, text. Host not found, connection reset (port unreachable) and
// message too long carry 11001, 10054 and 10040 and fixed texts on every system; any other
// error carries the system's own number and text (udp_socket_posix.cpp, _win32.cpp).
#include <stdexcept>
#include <string>

inline constexpr int SocketErrorHostNotFound = 11001;
inline constexpr int SocketErrorConnectionReset = 10054;
inline constexpr int SocketErrorMessageTooLong = 10040;

class ESocketError : public std::runtime_error {
 public:
  ESocketError(int errorCode, const std::string& text);
  int ErrorCode() const { return Code; }
  const std::string& Text() const { return ErrorText; }

  // Which server the failing client serves ("reference server", "test server") and the host
  // as typed: set by the caller that knows, on the way out; empty until then.
  void NameServer(const std::string& server, const std::string& host);
  const std::string& Server() const { return ServerName; }
  const std::string& Host() const { return HostText; }

 private:
  int Code;
  std::string ErrorText;
  std::string ServerName;
  std::string HostText;
};

// "Socket Error # N", CR LF, the text (which may be empty).
std::string SocketErrorMessage(int errorCode, const std::string& text);

// The fixed texts of host not found, connection reset and message too long; else the system's.
std::string SocketErrorText(int errorCode);

[[noreturn]] void ThrowSocketError(int errorCode);
