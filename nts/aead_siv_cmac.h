#pragma once
// AEAD_AES_SIV_CMAC_256 (RFC 5297) as NTS uses it: a 32-byte key, one associated-data string
// and a nonce. Sealed output is the 16-byte synthetic IV followed by the ciphertext, as long
// as the plaintext. Over nettle's siv_cmac_aes128.
#include <nettle/siv-cmac.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nts {

// The algorithm's number in the NTS-KE AEAD record (IANA AEAD registry).
inline constexpr std::uint16_t AeadAesSivCmac256 = 15;
inline constexpr std::size_t AeadKeySize = 32;
inline constexpr std::size_t AeadTagSize = 16;

using TAeadKey = std::array<std::uint8_t, AeadKeySize>;

class TAeadSivCmac256 {
 public:
  explicit TAeadSivCmac256(const TAeadKey& key);

  // Writes the tag and the ciphertext to sealed, which holds exactly plaintext.size() + 16
  // bytes. The nonce must not be empty. Throws std::invalid_argument otherwise.
  void Seal(std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> associatedData,
            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> sealed) const;

  // Checks and decrypts sealed into plaintext (exactly sealed.size() - 16 bytes). False when
  // it does not verify, the nonce is empty or the sizes do not fit; plaintext then holds
  // nothing of worth.
  bool Open(std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> associatedData,
            std::span<const std::uint8_t> sealed, std::span<std::uint8_t> plaintext) const;

 private:
  siv_cmac_aes128_ctx Context;
};

}  // namespace nts
