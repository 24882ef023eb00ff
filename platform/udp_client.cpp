#include "udp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cctype>

namespace {

std::string SocketErrorText(int errorCode) {
  switch (errorCode) {
    case SocketErrorHostNotFound:
      return "Host not found.";
    case SocketErrorConnectionReset:
      return "Connection reset by peer.";
    case SocketErrorMessageTooLong:
      return "Message too long.";
    default:
      return std::strerror(errorCode);
  }
}

// Maps errno to the error that users of the client see: port unreachable (reported to a
// connected UDP socket as ECONNREFUSED) is "connection reset", as on Windows.
[[noreturn]] void ThrowErrno(int error) {
  if (error == ECONNREFUSED) error = SocketErrorConnectionReset;
  throw ESocketError(error, SocketErrorText(error));
}

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  return std::equal(text.begin(), text.end(), word, word + std::strlen(word), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

ESocketError::ESocketError(int errorCode, const std::string& text)
    : std::runtime_error("Socket Error # " + std::to_string(errorCode) + "\r\n" + text),
      Code(errorCode) {}

TIPv4Resolver SystemResolver() {
  return [](const std::string& host) -> std::optional<std::uint32_t> {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
      return std::nullopt;
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const std::uint32_t value = ntohl(address->sin_addr.s_addr);
    freeaddrinfo(result);
    return value;
  };
}

std::optional<std::uint32_t> ParseIPv4Literal(const std::string& text) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    if (pos == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

TUdpClient::TUdpClient(TIPv4Resolver resolver) : Resolver(std::move(resolver)) {
  OpenSocket();
}

TUdpClient::~TUdpClient() {
  CloseSocket();
}

void TUdpClient::OpenSocket() {
  Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) ThrowErrno(errno);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    CloseSocket();
    ThrowErrno(error);
  }
}

void TUdpClient::CloseSocket() {
  if (Socket >= 0) ::close(Socket);
  Socket = -1;
  IsConnected = false;
}

void TUdpClient::SetHost(const std::string& host) {
  if (host == HostText) return;
  Disconnect();
  HostText = host;
}

void TUdpClient::Disconnect() {
  if (IsConnected) CloseSocket();
}

void TUdpClient::Connect() {
  Disconnect();
  std::optional<std::uint32_t> address = ParseIPv4Literal(HostText);
  if (!address && EqualsIgnoringCase(HostText, "localhost")) address = INADDR_LOOPBACK;
  if (!address) address = Resolver(HostText);
  if (!address) {
    throw ESocketError(SocketErrorHostNotFound, SocketErrorText(SocketErrorHostNotFound));
  }
  if (Socket < 0) OpenSocket();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(PortNumber));
  peer.sin_addr.s_addr = htonl(*address);
  if (::connect(Socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    ThrowErrno(errno);
  }
  IsConnected = true;
}

void TUdpClient::SendBuffer(std::span<const std::uint8_t> data) {
  ssize_t sent;
  do {
    sent = ::send(Socket, data.data(), data.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) ThrowErrno(errno);
}

int TUdpClient::ReceiveBuffer(std::span<std::uint8_t> buffer, int timeoutMs) {
  pollfd waitFor{Socket, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waitFor, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);  // a signal restarts the full wait: bounded by callers
  if (ready < 0) ThrowErrno(errno);
  if (ready == 0) return 0;

  // MSG_TRUNC makes recv report the datagram's real length, so an oversized one is seen.
  ssize_t length;
  do {
    length = ::recv(Socket, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (length < 0 && errno == EINTR);
  if (length < 0) ThrowErrno(errno);
  if (static_cast<std::size_t>(length) > buffer.size()) {
    throw ESocketError(SocketErrorMessageTooLong, SocketErrorText(SocketErrorMessageTooLong));
  }
  return static_cast<int>(length);
}

int TUdpClient::LocalPort() const {
  if (Socket < 0) return 0;
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(Socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}
