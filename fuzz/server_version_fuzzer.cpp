// Scans arbitrary control replies (0 to 600 bytes, beyond the 512 that a receive can hold)
// for the version text, and the same bytes cut into datagrams as the fragments of one reply.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "control_reply.h"
#include "server_version.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Counts the characters of well-formed UTF-8; -1 when it is not.
long Utf8Length(const std::string& text) {
  long characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80          ? 1
                               : (lead >> 5) == 0x6 ? 2
                               : (lead >> 4) == 0xE ? 3
                                                    : 0;
    if (length == 0 || i + length > text.size()) return -1;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
    }
    i += length;
    ++characters;
  }
  return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string version = ScanServerVersion(std::span(data, size));
  const long characters = Utf8Length(version);
  Check(characters >= 0 && characters <= static_cast<long>(MaxVersionLength));
  Check(version.find('"') == std::string::npos);
  Check(static_cast<std::size_t>(characters) <= size);  // one character per byte that arrived

  // Datagrams each led by one byte that gives its length.
  TControlReply reply;
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    reply.Add(std::span(data + at + 1, length));
    at += 1 + length;
  }
  const std::vector<std::uint8_t> joined = reply.Data();
  Check(joined.size() <= size);
  const long joinedCharacters = Utf8Length(ScanVersionVariable(joined));
  Check(joinedCharacters >= 0 && joinedCharacters <= static_cast<long>(MaxVersionLength));
  return 0;
}
