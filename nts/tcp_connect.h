#pragma once
// The key exchange's TCP connection (POSIX sockets): a non-blocking socket connected within a
// deadline, and the wait for it to become readable or writable.
#include <chrono>
#include <cstdint>
#include <utility>

#include "ip_address.h"

namespace nts {

using TDeadline = std::chrono::steady_clock::time_point;

// A connected non-blocking TCP socket, closed with the object.
class TTcpSocket {
 public:
  explicit TTcpSocket(int descriptor) : Descriptor(descriptor) {}
  ~TTcpSocket();
  TTcpSocket(TTcpSocket&& other) noexcept : Descriptor(std::exchange(other.Descriptor, -1)) {}
  TTcpSocket(const TTcpSocket&) = delete;
  TTcpSocket& operator=(const TTcpSocket&) = delete;

  int Get() const { return Descriptor; }

 private:
  int Descriptor;
};

// Connects to address:port before deadline. Throws ENtsKeFailure: "connection refused", no
// connection before the time-out, or the system's text.
TTcpSocket ConnectTcp(const TIpAddress& address, std::uint16_t port, TDeadline deadline);

// Waits until the socket can be written (forWriting) or read, or the deadline passes; false
// then.
bool WaitForSocket(int descriptor, bool forWriting, TDeadline deadline);

}  // namespace nts
