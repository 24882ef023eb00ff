#pragma once
// How a host text becomes the address a UDP client connects to: address literals and
// "localhost" directly, any other text through a resolver, IPv4 first.
#include <functional>
#include <optional>
#include <string>

#include "ip_address.h"

// Looks a host name up for one family; returns its first address of that family, or nothing
// when there is none or the name cannot be resolved for any reason. Tests inject their own.
using THostResolver =
    std::function<std::optional<TIpAddress>(const std::string& host, TAddressFamily family)>;
THostResolver SystemResolver();

// An address literal (see ParseAddressLiteral) as it is; "localhost" in any letter case as
// 127.0.0.1; any other text, unchanged, through resolver: its IPv4 address when it has one,
// else its IPv6 address. Nothing when the text names no address.
std::optional<TIpAddress> ResolveHost(const std::string& host, const THostResolver& resolver);
