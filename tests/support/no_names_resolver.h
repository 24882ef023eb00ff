#pragma once
// The resolver that tests inject in place of the system's: it knows no name, so that no test
// asks the machine's DNS, and every name fails as an unknown host.
#include "host_resolver.h"

inline THostResolver NoNamesResolver() {
  return [](const std::string&, TAddressFamily) { return std::optional<TIpAddress>{}; };
}
