#pragma once
// Where the NTS client's unpredictable bytes come from (Unique Identifiers, nonces): the
// system's cryptographic generator, or a fixed source that a test or fuzzer gives.
#include <cstdint>
#include <functional>
#include <span>

namespace nts {

using TRandomSource = std::function<void(std::span<std::uint8_t>)>;

// GnuTLS's generator, seeded from the system; throws std::runtime_error if it fails.
TRandomSource SystemRandom();

}  // namespace nts
