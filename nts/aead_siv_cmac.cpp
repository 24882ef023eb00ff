#include "aead_siv_cmac.h"

#include <stdexcept>

namespace nts {

TAeadSivCmac256::TAeadSivCmac256(const TAeadKey& key) {
  siv_cmac_aes128_set_key(&Context, key.data());
}

void TAeadSivCmac256::Seal(std::span<const std::uint8_t> nonce,
                           std::span<const std::uint8_t> associatedData,
                           std::span<const std::uint8_t> plaintext,
                           std::span<std::uint8_t> sealed) const {
  if (nonce.empty() || sealed.size() != plaintext.size() + AeadTagSize) {
    throw std::invalid_argument("AES-SIV-CMAC: empty nonce or wrong output size");
  }
  siv_cmac_aes128_encrypt_message(&Context, nonce.size(), nonce.data(), associatedData.size(),
                                  associatedData.data(), sealed.size(), sealed.data(),
                                  plaintext.data());
}

bool TAeadSivCmac256::Open(std::span<const std::uint8_t> nonce,
                           std::span<const std::uint8_t> associatedData,
                           std::span<const std::uint8_t> sealed,
                           std::span<std::uint8_t> plaintext) const {
  // nettle insists on a nonce of at least one byte.
  if (nonce.empty() || sealed.size() < AeadTagSize ||
      plaintext.size() != sealed.size() - AeadTagSize) {
    return false;
  }
  return siv_cmac_aes128_decrypt_message(&Context, nonce.size(), nonce.data(),
                                         associatedData.size(), associatedData.data(),
                                         plaintext.size(), plaintext.data(), sealed.data()) == 1;
}

}  // namespace nts
