#pragma once
// What an operator wants to know of the key-exchange server's certificate: who it names, who
// signed it, and how long it is valid.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace nts {

struct TNtsCertificate {
  std::string Subject;  // distinguished names as RFC 4514 text, printable (see PrintableText)
  std::string Issuer;
  std::chrono::sys_seconds NotAfter{};
  int DaysLeft = 0;  // see CertificateDaysLeft, at the time of the key exchange
};

// Whole days from now until notAfter, rounded down: 0 on its last day, negative once it has
// expired.
int CertificateDaysLeft(std::chrono::sys_seconds notAfter,
                        std::chrono::system_clock::time_point now);

// The certificate in DER form; throws ENtsKeFailure when it cannot be read.
TNtsCertificate ReadCertificate(std::span<const std::uint8_t> der,
                                std::chrono::system_clock::time_point now);

}  // namespace nts
