// Reads arbitrary NTS-KE responses (0 to 4096 bytes): where the message ends, and what it gives
// when it is accepted.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "aead_siv_cmac.h"
#include "ke_records.h"
#include "nts_error.h"

using namespace nts;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::size_t messageSize = KeMessageSize(bytes);
  Check(messageSize <= size);
  try {
    const TKeResponse response = ReadKeResponse(bytes);
    Check(messageSize > 0);  // accepted only with its End of Message
    Check(response.Aead == AeadAesSivCmac256);
    Check(!response.Cookies.empty() && response.Cookies.size() <= CookiePoolTarget);
    for (const TCookie& cookie : response.Cookies) Check(TCookie::UsableSize(cookie.Size));
    if (response.NtpServer) {
      Check(std::all_of(response.NtpServer->begin(), response.NtpServer->end(),
                        [](char c) { return c > 0x20 && c < 0x7F; }));
    }
    if (response.NtpPort) Check(*response.NtpPort != 0);
  } catch (const ENtsKeFailure&) {
  }
  return 0;
}
