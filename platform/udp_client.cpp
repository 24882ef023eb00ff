#include "udp_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "socket_errors.h"

namespace {

constexpr std::uint32_t LoopbackAddress = 0x7F000001;

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  return std::equal(text.begin(), text.end(), word, word + std::strlen(word), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::string SocketErrorText(int errorCode) {
  switch (errorCode) {
    case SocketErrorHostNotFound:
      return "Host not found.";
    case SocketErrorConnectionReset:
      return "Connection reset by peer.";
    case SocketErrorMessageTooLong:
      return "Message too long.";
    default:
      return SystemSocketErrorText(errorCode);
  }
}

void ThrowSocketError(int errorCode) {
  throw ESocketError(errorCode, SocketErrorText(errorCode));
}

ESocketError::ESocketError(int errorCode, const std::string& text)
    : std::runtime_error("Socket Error # " + std::to_string(errorCode) + "\r\n" + text),
      Code(errorCode) {}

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
  if (!address && EqualsIgnoringCase(HostText, "localhost")) address = LoopbackAddress;
  if (!address) address = Resolver(HostText);
  if (!address) ThrowSocketError(SocketErrorHostNotFound);
  if (Socket == NoSocket) OpenSocket();
  ConnectSocket(*address);
  IsConnected = true;
}
