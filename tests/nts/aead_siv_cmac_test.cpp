// AEAD_AES_SIV_CMAC_256 against known answers, and what opening refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "aead_siv_cmac.h"

using namespace nts;

namespace {

std::vector<std::uint8_t> Hex(std::string text) {
  std::erase(text, ' ');
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TAeadKey Key(const std::string& text) {
  const std::vector<std::uint8_t> bytes = Hex(text);
  TAeadKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

struct TVector {
  const char* Name;
  const char* Key;
  const char* AssociatedData;
  const char* Nonce;
  const char* Plaintext;
  const char* Sealed;
};

// NTS seals with one associated-data string and a nonce: S2V(AD, nonce, plaintext). RFC 5297's
// A.1 has no nonce and A.2 two associated-data strings, so their outputs are not this shape's.
// These cases take A.1's and A.2's keys and inputs in NTS's shape; the expected outputs come
// from an independent AES-SIV (pyca/cryptography over OpenSSL) that gives A.1 and A.2 exactly.
const TVector Vectors[] = {
    {"A1InputsWithNonce02",
     "fffefdfc fbfaf9f8 f7f6f5f4 f3f2f1f0 f0f1f2f3 f4f5f6f7 f8f9fafb fcfdfeff",
     "10111213 14151617 18191a1b 1c1d1e1f 20212223 24252627", "02",
     "11223344 55667788 99aabbcc ddee",
     "7300cd9b 3f514a44 ed660db6 14157f59 f0382e23 ae0e6e62 27a03dd3 2619"},
    {"A2InputsFirstAdAndNonce",
     "7f7e7d7c 7b7a7978 77767574 73727170 40414243 44454647 48494a4b 4c4d4e4f",
     "00112233 44556677 8899aabb ccddeeff deaddada deaddada ffeeddcc bbaa9988 77665544 33221100",
     "09f91102 9d74e35b d84156c5 635688c0",
     "74686973 20697320 736f6d65 20706c61 696e7465 78742074 6f20656e 63727970 74207573 696e6720"
     " 5349562d 414553",
     "85825e22 e90cf2dd da2c548d c7c1b631 0dcdaca0 cebf9dc6 cb90583f 5bf1506e 02cd4883 2b00e4e5"
     " 98b2b22a 53e6199d 4df0c166 6a35a043 3b250dc1 34d776"},
    // A request's authenticator: no plaintext, the tag alone.
    {"A1KeyAndAdA2NonceNoPlaintext",
     "fffefdfc fbfaf9f8 f7f6f5f4 f3f2f1f0 f0f1f2f3 f4f5f6f7 f8f9fafb fcfdfeff",
     "10111213 14151617 18191a1b 1c1d1e1f 20212223 24252627", "09f91102 9d74e35b d84156c5 635688c0",
     "", "0c035e01 be6d9bd5 0c002b38 d77f1eb0"},
    {"NoAdNoPlaintext", "fffefdfc fbfaf9f8 f7f6f5f4 f3f2f1f0 f0f1f2f3 f4f5f6f7 f8f9fafb fcfdfeff",
     "", "01", "", "c696f84f df92aba3 c31c23d5 f2087513"},
};

// The case's name in test output, not its bytes.
void PrintTo(const TVector& row, std::ostream* out) {
  *out << row.Name;
}

class AeadVectors : public testing::TestWithParam<TVector> {};

TEST_P(AeadVectors, SealGivesTheKnownOutputAndOpenGivesThePlaintextBack) {
  const TVector& vector = GetParam();
  const TAeadSivCmac256 aead(Key(vector.Key));
  const auto associatedData = Hex(vector.AssociatedData);
  const auto nonce = Hex(vector.Nonce);
  const auto plaintext = Hex(vector.Plaintext);

  std::vector<std::uint8_t> sealed(plaintext.size() + AeadTagSize);
  aead.Seal(nonce, associatedData, plaintext, sealed);
  EXPECT_EQ(sealed, Hex(vector.Sealed));

  std::vector<std::uint8_t> opened(plaintext.size());
  ASSERT_TRUE(aead.Open(nonce, associatedData, sealed, opened));
  EXPECT_EQ(opened, plaintext);
}

INSTANTIATE_TEST_SUITE_P(Rfc5297Inputs, AeadVectors, testing::ValuesIn(Vectors),
                         [](const auto& info) { return std::string(info.param.Name); });

// Any change to what the tag covers, or to the tag, and opening fails; so it does for the
// wrong key and for sizes that do not fit.
TEST(Aead, OpenRefusesEveryChangeTheWrongKeyAndSizesThatDoNotFit) {
  const TVector& vector = Vectors[1];
  const TAeadSivCmac256 aead(Key(vector.Key));
  const auto associatedData = Hex(vector.AssociatedData);
  const auto nonce = Hex(vector.Nonce);
  const auto sealed = Hex(vector.Sealed);
  std::vector<std::uint8_t> opened(sealed.size() - AeadTagSize);

  for (auto* bytes : {&associatedData, &nonce, &sealed}) {
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      auto changed = *bytes;
      changed[i] ^= 0x01;
      const auto& ad = bytes == &associatedData ? changed : associatedData;
      const auto& n = bytes == &nonce ? changed : nonce;
      const auto& s = bytes == &sealed ? changed : sealed;
      EXPECT_FALSE(aead.Open(n, ad, s, opened)) << "byte " << i;
    }
  }

  TAeadKey otherKey = Key(vector.Key);
  otherKey[31] ^= 0x80;
  EXPECT_FALSE(TAeadSivCmac256(otherKey).Open(nonce, associatedData, sealed, opened));
  EXPECT_FALSE(aead.Open({}, associatedData, sealed, opened));
  EXPECT_FALSE(aead.Open(nonce, associatedData, std::span(sealed).first(AeadTagSize - 1), {}));
  std::vector<std::uint8_t> tooLong(opened.size() + 1);
  EXPECT_FALSE(aead.Open(nonce, associatedData, sealed, tooLong));
  EXPECT_TRUE(aead.Open(nonce, associatedData, sealed, opened));
}

}  // namespace
