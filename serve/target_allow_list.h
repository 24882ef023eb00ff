#pragma once
// Which targets serve may probe (--allow-target): host names as typed, IPv4 and IPv6
// addresses, and CIDR blocks. An empty list allows every target. A host name matches only
// itself (case-insensitive); an address matches its own entry or a block that holds it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TTargetAllowList {
 public:
  // Throws std::invalid_argument with a line saying why when an entry is none of the forms.
  void Add(const std::string& entry);
  bool Empty() const { return Names.empty() && Blocks.empty(); }
  // Whether a target's host (a name, or an address literal) may be probed.
  bool Allows(const std::string& host) const;

 private:
  struct TBlock {
    std::array<std::uint8_t, 16> Address{};  // IPv4 as ::ffff:a.b.c.d
    int PrefixBits = 0;                      // of the 128
  };
  static std::optional<std::array<std::uint8_t, 16>> AddressOf(const std::string& text);

  std::vector<std::string> Names;  // lower case
  std::vector<TBlock> Blocks;
};
