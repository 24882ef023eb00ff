#pragma once
// A server as the command line names it: HOST, HOST:PORT, [IPV6] or [IPV6]:PORT. A text with
// more than one colon and no brackets is an IPv6 literal without a port ("2001:db8::1").
#include <optional>
#include <string>

struct TServerArgument {
  std::string Host;
  std::optional<int> Port;  // none: the command's --port
};

// Nothing when the text has a bracket without its partner, a host that is empty or spaces
// only, or a port that is not 1 to 65535 in decimal digits.
std::optional<TServerArgument> ParseServerArgument(const std::string& text);

inline constexpr const char* ServerArgumentForms =
    "HOST, HOST:PORT, [IPV6] or [IPV6]:PORT with PORT 1 to 65535";
