#include "host_resolver.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr std::uint32_t LoopbackAddress = 0x7F000001;

bool EqualsIgnoringCase(const std::string& text, const char* word) {
  return std::equal(text.begin(), text.end(), word, word + std::strlen(word), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::optional<TIpAddress> ResolveHost(const std::string& host, const THostResolver& resolver) {
  if (auto literal = ParseAddressLiteral(host)) return literal;
  if (EqualsIgnoringCase(host, "localhost")) return TIpAddress::FromIPv4(LoopbackAddress);
  if (auto ipv4 = resolver(host, TAddressFamily::IPv4)) return ipv4;
  return resolver(host, TAddressFamily::IPv6);
}
