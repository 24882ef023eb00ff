#include "socket_error.h"

#include "system_error_text.h"

ESocketError::ESocketError(int errorCode, const std::string& text)
    : std::runtime_error(SocketErrorMessage(errorCode, text)), Code(errorCode), ErrorText(text) {}

void ESocketError::NameServer(const std::string& server, const std::string& host) {
  ServerName = server;
  HostText = host;
}

std::string SocketErrorMessage(int errorCode, const std::string& text) {
  return "Socket Error # " + std::to_string(errorCode) + "\r\n" + text;
}

std::string SocketErrorText(int errorCode) {
  switch (errorCode) {
    case SocketErrorHostNotFound:
      return "Host not found.";
    case SocketErrorConnectionReset:
      return "Connection reset by peer.";
    case SocketErrorMessageTooLong:
      return "Message too long.";
    default:
      return SystemErrorText(errorCode);
  }
}

void ThrowSocketError(int errorCode) {
  throw ESocketError(errorCode, SocketErrorText(errorCode));
}
