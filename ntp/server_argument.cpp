#include "server_argument.h"

#include <algorithm>

namespace {

std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// The host and the optional ":PORT" after it; a host of spaces only names no server.
std::optional<TServerArgument> WithPort(std::string host, const std::string& rest) {
  if (host.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  if (rest.empty()) return TServerArgument{std::move(host), std::nullopt};
  if (rest.front() != ':') return std::nullopt;
  const auto port = ParsePort(rest.substr(1));
  if (!port) return std::nullopt;
  return TServerArgument{std::move(host), port};
}

}  // namespace

std::optional<TServerArgument> ParseServerArgument(const std::string& text) {
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    return WithPort(text.substr(1, close - 1), text.substr(close + 1));
  }
  if (text.find(']') != std::string::npos) return std::nullopt;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    return WithPort(text, "");
  }
  return WithPort(text.substr(0, colon), text.substr(colon));
}
