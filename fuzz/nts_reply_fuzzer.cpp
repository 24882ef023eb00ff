// Opens arbitrary NTS replies (0 to 2048 bytes) to a request of known Unique Identifier. The
// first byte says how the rest is used:
//   1    the rest is what the server encrypts (the fields inside the authenticator), sealed
//        into a genuine reply: the decrypted fields are read as the server wrote them;
//   else the rest is the datagram as it came from the network.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "nts_server_codec.h"
#include "nts_session.h"

using namespace nts;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<TCookie> Cookies() {
  std::vector<TCookie> cookies(CookiePoolTarget);
  for (TCookie& cookie : cookies) cookie.Size = 100;
  return cookies;
}

// The same bytes in every run, so that seeds can hold the request's Unique Identifier.
void CountingBytes(std::span<std::uint8_t> bytes) {
  std::uint8_t next = 1;
  for (auto& byte : bytes) byte = next++;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const TNtsKeys keys = PatternKeys();
  TNtsSession session(keys, Cookies(), CountingBytes);
  TNtsDatagram request;
  const std::size_t requestSize = session.SealRequest(TNTPPacket{}, request);
  const std::vector<std::uint8_t> reply =
      data[0] == 1 ? BuildNtsReply(std::span(request).first(requestSize), keys,
                                   {.Plaintext = std::vector(rest.begin(), rest.end())})
                   : std::vector(rest.begin(), rest.end());

  TNTPPacket header{};
  const TNtsReplyCheck check = session.OpenReply(reply, header);
  if (check == TNtsReplyCheck::Authentic || check == TNtsReplyCheck::NtsNak) {
    Check(std::memcmp(&header, reply.data(), NTPPacketSize) == 0);
  } else {
    Check(header.LiVnMode == 0 && header.Stratum == 0);
  }
  const std::size_t pool = session.Cookies().Size();
  Check(check == TNtsReplyCheck::Authentic
            ? pool >= CookiePoolTarget - 1 && pool <= CookiePoolTarget
            : pool == CookiePoolTarget - 1);
  // A reply counts once at most.
  Check(session.OpenReply(reply, header) != TNtsReplyCheck::Authentic);
  return 0;
}
