#include "ke_client.h"

#include <array>
#include <chrono>

#include "ke_records.h"
#include "nts_error.h"
#include "tcp_connect.h"
#include "tls_session.h"

namespace nts {

namespace {

// The longest response read; chronyd and ntpd send less than 1 KiB.
constexpr std::size_t MaxKeResponseSize = 16384;
constexpr const char* ExporterLabel = "EXPORTER-network-time-security";

// The host as the certificate must name it: an address literal without brackets.
std::string VerifyName(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

std::string ServerText(const TNtsKeOptions& options) {
  const std::string name = VerifyName(options.Host);
  const bool ipv6 = name.find(':') != std::string::npos;
  return (ipv6 ? "[" + name + "]" : name) + ":" + std::to_string(options.Port);
}

// Exporter context (RFC 8915 section 5.1): Next Protocol, AEAD algorithm, direction.
TAeadKey ExportKey(const TTlsClient& tls, std::uint8_t direction) {
  const std::array<std::uint8_t, 5> context{0, NextProtocolNtpV4, 0, AeadAesSivCmac256, direction};
  TAeadKey key;
  tls.ExportKey(ExporterLabel, context, key);
  return key;
}

std::vector<std::uint8_t> ReadResponse(TTlsClient& tls, TDeadline deadline) {
  std::vector<std::uint8_t> response(MaxKeResponseSize);
  std::size_t received = 0;
  while (true) {
    if (received == response.size()) {
      throw ENtsKeFailure("the server's response is longer than " +
                          std::to_string(MaxKeResponseSize) + " bytes");
    }
    const std::size_t got = tls.Receive(std::span(response).subspan(received), deadline);
    if (got == 0) throw ENtsKeFailure("the server closed the connection before its response ended");
    received += got;
    if (const std::size_t size = KeMessageSize(std::span(response).first(received))) {
      response.resize(size);
      return response;
    }
  }
}

TNtsKeResult Exchange(const TNtsKeOptions& options) {
  using namespace std::chrono;
  const auto address = ResolveHost(options.Host, options.Resolver);
  if (!address) throw ENtsKeFailure("host not found");
  if (options.Port < 1 || options.Port > 65535) throw ENtsKeFailure("no such port");

  const auto start = steady_clock::now();
  const TDeadline deadline = start + milliseconds(options.TimeoutMs);
  const TTcpSocket socket =
      ConnectTcp(*address, static_cast<std::uint16_t>(options.Port), deadline);
  TTlsClient tls(socket.Get(), VerifyName(options.Host), options.CaFile);
  tls.Handshake(deadline);
  tls.Send(KeRequest(), deadline);
  const std::vector<std::uint8_t> message = ReadResponse(tls, deadline);
  const auto end = steady_clock::now();

  const TKeResponse response = ReadKeResponse(message);
  TNtsKeResult result;
  result.Keys.ClientToServer = ExportKey(tls, 0x00);
  result.Keys.ServerToClient = ExportKey(tls, 0x01);
  result.Certificate = tls.PeerCertificate(system_clock::now());
  tls.Close();
  result.Aead = response.Aead;
  result.Cookies = response.Cookies;
  result.NtpHost = response.NtpServer.value_or(options.Host);
  result.NtpPort = response.NtpPort.value_or(DefaultNtpPort);
  result.DurationMs = duration<double, std::milli>(end - start).count();
  return result;
}

}  // namespace

TNtsKeResult RunNtsKeyExchange(const TNtsKeOptions& options) {
  try {
    return Exchange(options);
  } catch (const ENtsKeFailure& failure) {
    throw ENtsError(ServerText(options), failure.what());
  }
}

}  // namespace nts
