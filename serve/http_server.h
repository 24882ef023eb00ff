#pragma once
// serve's HTTP side, on libmicrohttpd: one polling thread for every connection, with the
// library's own limits (connections in all and per client address, idle timeout, request
// size), a deadline for a request to arrive whole (a client that sends a byte a second is
// cut off), and scrapes that wait for a probe suspended rather than holding a thread.
// It only turns requests into THttpRequest and answers back; the service decides.
#include <memory>
#include <string>

#include "exporter_service.h"

inline constexpr int DefaultListenPort = 9089;
inline constexpr unsigned MaxConnections = 512;
inline constexpr unsigned MaxConnectionsPerAddress = 128;
inline constexpr unsigned IdleTimeoutSeconds = 10;
inline constexpr double RequestArrivalSeconds = 5;
// A request line or header block larger than this is refused (414, 431).
inline constexpr std::size_t MaxRequestHeadBytes = 8192;

struct TListenAddress {
  std::string Host;  // an IPv4 or IPv6 address literal, or localhost
  int Port = DefaultListenPort;
};

// ADDR:PORT, [IPV6]:PORT, ADDR (the default port); throws std::invalid_argument.
TListenAddress ParseListenAddress(const std::string& text);

class THttpServer {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  THttpServer(const TListenAddress& address, TExporterService& service);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;
  // The port listened on (the one chosen by the system for port 0).
  int Port() const;

 private:
  struct TState;
  std::unique_ptr<TState> State;
};
