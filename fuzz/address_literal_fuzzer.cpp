// Host texts (typed, stored in the settings, given on the command line) as the IPv6 literal
// parser reads them, against the C library's inet_pton. The one difference allowed: a dotted
// IPv4 tail keeps the IPv4 literal rule, which takes octets with leading zeros ("::010.0.0.1")
// where inet_pton refuses them.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ip_address.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasOctetWithLeadingZero(const std::string& text) {
  const std::size_t tail = text.find_last_of(':');
  if (tail == std::string::npos || text.find('.', tail) == std::string::npos) return false;
  for (std::size_t i = tail + 1; i + 1 < text.size(); ++i) {
    const bool starts = text[i - 1] == ':' || text[i - 1] == '.';
    if (starts && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;  // inet_pton reads a C string
  const auto ours = ParseIPv6Literal(text);
  unsigned char theirs[16];
  const bool theirsValid = inet_pton(AF_INET6, text.c_str(), theirs) == 1;
  if (ours && theirsValid) {
    Check(std::memcmp(ours->data(), theirs, 16) == 0);
  } else if (ours) {
    Check(HasOctetWithLeadingZero(text));
  } else {
    Check(!theirsValid);
  }
  // The bracketed form reads as the bare one.
  const auto bracketed = ParseAddressLiteral("[" + text + "]");
  Check(bracketed.has_value() == ours.has_value());
  return 0;
}
