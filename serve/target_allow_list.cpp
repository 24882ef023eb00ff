#include "target_allow_list.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "printable_text.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

}  // namespace

std::optional<std::array<std::uint8_t, 16>> TTargetAllowList::AddressOf(const std::string& text) {
  std::array<std::uint8_t, 16> address{};
  if (inet_pton(AF_INET6, text.c_str(), address.data()) == 1) return address;
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
  address[10] = address[11] = 0xff;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(&v4.s_addr), 4, address.begin() + 12);
  return address;
}

void TTargetAllowList::Add(const std::string& entry) {
  const std::string text =
      entry.starts_with('[') && entry.ends_with(']') ? entry.substr(1, entry.size() - 2) : entry;
  const std::size_t slash = text.find('/');
  const std::string host = text.substr(0, slash);
  if (const auto address = AddressOf(host)) {
    const bool v4 = host.find(':') == std::string::npos;
    int prefix = v4 ? 32 : 128;
    if (slash != std::string::npos) {
      const std::string bits = text.substr(slash + 1);
      const bool digits =
          !bits.empty() && bits.size() <= 3 &&
          std::all_of(bits.begin(), bits.end(), [](unsigned char c) { return std::isdigit(c); });
      if (!digits || std::stoi(bits) > prefix) {
        throw std::invalid_argument("--allow-target " + PrintableText(entry) +
                                    ": the prefix length must be 0 to " + std::to_string(prefix));
      }
      prefix = std::stoi(bits);
    }
    Blocks.push_back({*address, v4 ? prefix + 96 : prefix});
    return;
  }
  if (slash != std::string::npos || !IsHostName(host)) {
    throw std::invalid_argument("--allow-target " + PrintableText(entry) +
                                ": not a host name, an address or an address block");
  }
  Names.push_back(Lower(host));
}

bool TTargetAllowList::Allows(const std::string& host) const {
  if (Empty()) return true;
  if (std::find(Names.begin(), Names.end(), Lower(host)) != Names.end()) return true;
  const auto address = AddressOf(host);
  if (!address) return false;
  return std::any_of(Blocks.begin(), Blocks.end(), [&](const TBlock& block) {
    const int whole = block.PrefixBits / 8;
    const int rest = block.PrefixBits % 8;
    if (!std::equal(block.Address.begin(), block.Address.begin() + whole, address->begin())) {
      return false;
    }
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
    return (block.Address[whole] & mask) == ((*address)[whole] & mask);
  });
}
