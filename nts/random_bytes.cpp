#include "random_bytes.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <stdexcept>
#include <string>

namespace nts {

TRandomSource SystemRandom() {
  return [](std::span<std::uint8_t> bytes) {
    const int result = gnutls_rnd(GNUTLS_RND_RANDOM, bytes.data(), bytes.size());
    if (result < 0) {
      throw std::runtime_error(std::string("no random bytes: ") + gnutls_strerror(result));
    }
  };
}

}  // namespace nts
