#pragma once
// The server's half of NTS-protected NTP, for tests and benchmarks: reads a request that a
// TNtsSession sealed (checking its authenticator with the client-to-server key) and builds
// the reply a server would send, sealed with the server-to-client key. Built from the same
// extension-field and AEAD parts as the client; the peers tests check both against real
// servers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ke_client.h"

struct TNtsRequestView {
  bool Authentic = false;  // the authenticator verifies with the client-to-server key
  std::vector<std::uint8_t> UniqueId;
  std::vector<std::uint8_t> Cookie;
  int Placeholders = 0;
};
TNtsRequestView ReadNtsRequest(std::span<const std::uint8_t> request, const nts::TNtsKeys& keys);

struct TNtsReplyPlan {
  int Cookies = 1;               // fresh cookies in the encrypted part
  std::size_t CookieSize = 100;  // each filled with its number
  std::uint8_t Stratum = 1;
  std::array<std::uint8_t, 4> ReferenceId{'T', 'E', 'S', 'T'};
  bool Authenticator = true;  // false: the reply ends after the Unique Identifier (an NTS NAK)
  // What is encrypted, in place of the cookies' fields.
  std::optional<std::vector<std::uint8_t>> Plaintext{};
};

// A mode-4 reply to request: its Originate is the request's Transmit; the request's Unique
// Identifier; an authenticator over all before it, with a 16-byte nonce, holding the cookies.
std::vector<std::uint8_t> BuildNtsReply(std::span<const std::uint8_t> request,
                                        const nts::TNtsKeys& keys, const TNtsReplyPlan& plan = {});
// The kiss-o'-death NTSN that a server sends for a cookie it cannot read.
std::vector<std::uint8_t> BuildNtsNak(std::span<const std::uint8_t> request);

// Keys of a fixed pattern (client-to-server 00 01 02 ..., server-to-client 80 81 82 ...), for
// tests, fuzzers and benchmarks that need a session without a key exchange.
nts::TNtsKeys PatternKeys();
